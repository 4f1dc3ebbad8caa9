#include "src/x11/display_name.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace threepoints::x11 {

bool takesNextWord(std::string_view option)
{
    return option == "-display" || option == "-geometry";
}

const char *displayGlutOpens(int argc, const char *const *argv, const char *variable, bool *givesUp)
{
    const char *name = nullptr;
    bool direct = false;
    bool indirect = false;
    bool ends = false;
    for (int i = 1; i < argc && !ends; ++i) {
        const std::string_view option = argv[i];
        if (takesNextWord(option)) {
            if (++i >= argc)
                ends = true;
            else if (option == "-display")
                name = argv[i];
        } else if (option == "-direct") {
            ends = indirect;
            direct = true;
        } else if (option == "-indirect") {
            ends = direct;
            indirect = true;
        }
    }
    if (givesUp != nullptr)
        *givesUp = ends;
    if (ends)
        return nullptr;
    // libX11 and libxcb take DISPLAY for a missing or empty name.
    if (name == nullptr || *name == '\0')
        name = variable;
    return name;
}

std::optional<DisplayParts> parseDisplayName(const std::string &name)
{
    if (name.empty())
        return std::nullopt;
    char *host = nullptr;
    DisplayParts parts;
    if (xcb_parse_display(name.c_str(), &host, &parts.display, &parts.screen) == 0)
        return std::nullopt;
    // libxcb allocates the host's name with malloc.
    const std::unique_ptr<char, decltype(&std::free)> owned(host, &std::free);
    parts.host = host;
    return parts;
}

} // namespace threepoints::x11

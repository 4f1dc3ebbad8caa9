#include "src/x11/display_name.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>

namespace threepoints::x11 {

const char *displayGlutOpens(int argc, const char *const *argv, const char *variable, bool *givesUp)
{
    const char *name = nullptr;
    bool direct = false;
    bool indirect = false;
    bool ends = false;
    for (int i = 1; i < argc && !ends; ++i) {
        const std::string_view option = argv[i];
        if (option == "-display" || option == "-geometry") {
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

std::optional<std::string> displayGlutOpens(const std::vector<std::string> &options,
                                            const char *variable, bool *givesUp)
{
    std::vector<const char *> argv{"glut-program"};
    std::transform(options.begin(), options.end(), std::back_inserter(argv),
                   [](const std::string &option) { return option.c_str(); });
    const char *name =
        displayGlutOpens(static_cast<int>(argv.size()), argv.data(), variable, givesUp);
    if (name == nullptr)
        return std::nullopt;
    return std::string(name);
}

std::vector<std::string> withoutDisplayOptions(const std::vector<std::string> &arguments)
{
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const bool takesValue = arguments[i] == "-display" || arguments[i] == "-geometry";
        if (takesValue && i + 1 < arguments.size()) {
            if (arguments[i] == "-geometry")
                kept.insert(kept.end(), {arguments[i], arguments[i + 1]});
            ++i;
        } else {
            kept.push_back(arguments[i]);
        }
    }
    return kept;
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

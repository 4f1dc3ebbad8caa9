#include "tools/glut_options.h"

#include "src/x11/display_name.h"

#include <algorithm>
#include <iterator>

namespace threepoints::tools {

std::optional<std::string> displayGlutOpens(const std::vector<std::string> &options,
                                            const char *variable, bool *givesUp)
{
    std::vector<const char *> argv{"glut-program"};
    std::transform(options.begin(), options.end(), std::back_inserter(argv),
                   [](const std::string &option) { return option.c_str(); });
    const char *name =
        x11::displayGlutOpens(static_cast<int>(argv.size()), argv.data(), variable, givesUp);
    if (name == nullptr)
        return std::nullopt;
    return std::string(name);
}

std::vector<std::string> withoutDisplayOptions(const std::vector<std::string> &options)
{
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (x11::takesNextWord(options[i]) && i + 1 < options.size()) {
            if (options[i] != "-display")
                kept.insert(kept.end(), {options[i], options[i + 1]});
            ++i;
        } else {
            kept.push_back(options[i]);
        }
    }
    return kept;
}

} // namespace threepoints::tools

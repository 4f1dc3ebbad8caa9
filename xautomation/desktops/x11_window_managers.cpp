/*
 * Starts a window manager on the X display it is given, one constructor for each. A constructor
 * looks its program up on the path and hands the command line to startWindowManager with a
 * deadline. All but openbox first start a bus and set closesThroughWindowManager_.
 */
#include "x11_window_managers.h"

#include "xautomation/system/command_search.h"

#include <fstream>

namespace xautomation {

Openbox::Openbox(const std::string &displayName, milliseconds budget, bool coldFontCaches)
    : Desktop("openbox")
{
    // Stays empty without coldFontCaches, so that openbox gets no extra setting.
    std::vector<std::string> fonts;
    if (coldFontCaches) {
        // The machine's fonts and settings, with only a cache directory of
        // its own, which is empty.
        const auto fontsConf = home_ / "fonts.conf";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // openbox starts.
        std::ofstream(fontsConf)
            << "<?xml version=\"1.0\"?>\n"
               "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               "<fontconfig>\n"
               "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
               "  <dir>/usr/share/fonts</dir>\n"
               "  <dir>/usr/local/share/fonts</dir>\n"
               "  <cachedir>"
            << (home_ / "font-cache").string()
            << "</cachedir>\n"
               "</fontconfig>\n";
        // fontconfig reads this file in place of its default one, so the file has to name the font
        // directories itself.
        fonts.push_back("FONTCONFIG_FILE=" + fontsConf.string());
    }
    startWindowManager("openbox", {requireOnPath("openbox", "openbox").string(), "--sm-disable"},
                       displayName, Deadline::after(budget), fonts);
}

MutterOnX11::MutterOnX11(const std::string &displayName, milliseconds budget) : Desktop("mutter")
{
    // The deadline below is taken once this returns: if the bus takes 4 s of a 10 s budget, mutter
    // still gets 10 s.
    startBus(budget);
    closesThroughWindowManager_ = true;
    startWindowManager(
        "mutter",
        {requireOnPath("mutter", "mutter").string(), "--x11", "--replace", "--sm-disable"},
        displayName, Deadline::after(budget));
}

KwinOnX11::KwinOnX11(const std::string &displayName, milliseconds budget) : Desktop("kwin")
{
    startBus(budget);
    closesThroughWindowManager_ = true;
    // It owns WM_S0 and manages windows before it names itself on the root.
    startWindowManager("kwin_x11", {requireOnPath("kwin_x11", "kwin-x11").string(), "--replace"},
                       displayName, Deadline::after(budget));
}

Xfwm4::Xfwm4(const std::string &displayName, milliseconds budget) : Desktop("xfwm4")
{
    startBus(budget);
    closesThroughWindowManager_ = true;
    startWindowManager("xfwm4", {requireOnPath("xfwm4", "xfwm4").string(), "--sm-client-disable"},
                       displayName, Deadline::after(budget));
}

} // namespace xautomation

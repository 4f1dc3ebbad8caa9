#ifndef THREEPOINTS_TESTS_WINDOWS_FIXTURE_H
#define THREEPOINTS_TESTS_WINDOWS_FIXTURE_H

// What the Windows tests share: the ZIP as Windows users get it, unpacked
// once for each test program; tools run to their end; and a fixture that runs
// the program under Wine on a private Xvfb, in a Wine session of the test's
// own, beside the window probe that asks Windows about its windows.
#include "xautomation/programs/program.h"
#include "xautomation/servers/xvfb_server.h"
#include "xautomation/system/child_process.h"
#include "xautomation/windows/x_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Wine's start in a fresh copy of the prefix comes on top of the program's.
inline constexpr xautomation::milliseconds kWineBudget(60000);

// Runs a command to its end, within kWineBudget.
xautomation::Completed run(const std::vector<std::string> &argv,
                           const std::vector<std::string> &environment = {"LC_ALL=C"});

// The folder that unzipping the ZIP makes (its name without ".zip"), in a
// temporary directory that the test program removes when it ends.
std::filesystem::path unpackedZip();

// The Windows name of a file, through Wine's drive Z:, which is the root.
std::string windowsPath(const std::filesystem::path &path);

// threepoints.exe in the unpacked ZIP, by its Windows name.
std::string programPath();

// The non-empty lines of a Windows program's output, without their CRs.
std::vector<std::string> lines(const std::string &text);

// A Wine prefix of the test's own, so that its Wine is a session of its own:
// a copy of the one made for the run, with the large part that Wine only
// reads hard-linked. Ends every Windows process that runs in it, and the
// wineserver, when it goes, and removes the server's directory with it.
class WinePrefix {
  public:
    WinePrefix();
    ~WinePrefix();
    WinePrefix(const WinePrefix &) = delete;
    WinePrefix &operator=(const WinePrefix &) = delete;

    // For Wine's processes besides DISPLAY: this prefix, and what Wine needs
    // to run quietly in a test (WINE_ENVIRONMENT, as the prefix was made with).
    // No TMPDIR: Debian's Wine 10 aborts as it starts whenever TMPDIR is set
    // ("free(): invalid pointer": its choice of the server's directory frees
    // the environment's own string; see docs/windows.md).
    std::vector<std::string> environment() const;

  private:
    std::filesystem::path path_;
};

// How a Windows user starts the program: from cmd, whose console becomes the
// program's standard streams (the test's files here), or as Explorer and
// shortcuts do (through start, by ShellExecute), with no console and no
// standard streams at all.
enum class Launch { FromCmd, AsExplorerDoes };

class WindowsProgram : public ::testing::Test {
  protected:
    // Starts threepoints.exe from the unpacked ZIP, without waiting. freeglut
    // on Windows would take DISPLAY for a Windows display's name, so cmd
    // clears it on the Windows side; Wine itself still uses it to reach the X
    // server. start /wait hands the program's exit status on.
    void launch(Launch how, const std::vector<std::string> &arguments = {});

    // Starts it and waits for its window (found by its title) and its first
    // picture.
    void start(Launch how = Launch::FromCmd);

    // Runs the window probe in the same Windows session; throws when it
    // fails.
    std::string probe(const std::vector<std::string> &arguments = {});

    // What a Windows program in the same session sees: the visible top-level
    // windows, one line each.
    std::vector<std::string> windowsListedByWindows();

    // The titles of those windows.
    std::vector<std::string> titlesListedByWindows();

    xautomation::XvfbServer server_;
    xautomation::XClient x_{server_.displayName()};
    WinePrefix prefix_;
    std::unique_ptr<xautomation::ChildProcess> program_;
    xautomation::WindowId window_ = xautomation::kNoWindow;
};

#endif

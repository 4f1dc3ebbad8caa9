// The Windows build as Windows users get it: the ZIP unpacked, the program run
// under Wine on a private Xvfb and looked at from the X side and from the
// Windows side, and its PE headers read back with objdump.
#include "cases.h"
#include "harness/child_process.h"
#include "harness/expected_picture.h"
#include "harness/program.h"
#include "harness/x_client.h"
#include "harness/xvfb_server.h"
#include "program_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Wine's start in a fresh copy of the prefix comes on top of the program's.
constexpr harness::milliseconds kWineBudget(60000);

harness::Completed run(const std::vector<std::string> &argv,
                       const std::vector<std::string> &environment = {"LC_ALL=C"})
{
    harness::ChildProcess::Options options;
    options.argv = argv;
    options.environment = environment;
    return harness::runToEnd(options, kWineBudget);
}

// The ZIP unpacked into a temporary directory, once for the test program.
class UnpackedZip {
  public:
    UnpackedZip() : directory_(harness::makeTemporaryDirectory("threepoints-windows-zip"))
    {
        const auto unzipped = run({harness::requireOnPath("unzip", "unzip").string(), "-q",
                                   WINDOWS_ZIP, "-d", directory_.string()});
        if (!unzipped.status.exitedWith(0))
            throw std::runtime_error("unzip " WINDOWS_ZIP " " + unzipped.status.describe() + ": " +
                                     unzipped.error);
    }
    ~UnpackedZip()
    {
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }
    UnpackedZip(const UnpackedZip &) = delete;
    UnpackedZip &operator=(const UnpackedZip &) = delete;

    // The folder that unzipping makes: the ZIP's name without ".zip".
    fs::path folder() const { return directory_ / fs::path(WINDOWS_ZIP).stem(); }

  private:
    fs::path directory_;
};

const UnpackedZip &zip()
{
    static const UnpackedZip unpacked;
    return unpacked;
}

// The Windows name of a file, through Wine's drive Z:, which is the root.
std::string windowsPath(const fs::path &path)
{
    std::string name = "Z:" + path.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// A Wine prefix of the test's own, so that its Wine is a session of its own:
// a copy of the one made for the run, with the large part that Wine only
// reads hard-linked. Ends every Windows process that runs in it, and the
// wineserver, when it goes.
class WinePrefix {
  public:
    WinePrefix() : path_(fs::path(WINE_PREFIX).concat(".copy-" + std::to_string(::getpid())))
    {
        fs::remove_all(path_);
        fs::create_directories(path_ / "home");
        for (const auto &entry : fs::directory_iterator(WINE_PREFIX)) {
            const auto target = path_ / entry.path().filename();
            if (entry.path().filename() == "wineserver")
                continue; // where the original's server lives: this one has its own
            if (entry.path().filename() == "drive_c")
                fs::copy(entry.path(), target,
                         fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                             fs::copy_options::create_hard_links);
            else
                fs::copy(entry.path(), target,
                         fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        }
    }
    ~WinePrefix()
    {
        try {
            run({WINESERVER, "-k"}, environment());
        } catch (const std::exception &) {
            // wineserver -k itself hung: nothing more to end it with
        }
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        fs::remove_all(serverDirectory_, ignored);
    }
    WinePrefix(const WinePrefix &) = delete;
    WinePrefix &operator=(const WinePrefix &) = delete;

    // For Wine's processes besides DISPLAY: this prefix, silence from Wine
    // itself, and no installers or desktop menu entries.
    std::vector<std::string> environment() const
    {
        return {"WINEPREFIX=" + path_.string(), "HOME=" + (path_ / "home").string(),
                "TMPDIR=" + serverDirectory_.string(), "WINEDEBUG=-all",
                "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d"};
    }

  private:
    fs::path path_;
    // Where Wine's server keeps its socket: short, as socket paths must be.
    fs::path serverDirectory_ = harness::makeTemporaryDirectory("threepoints-wine");
};

class WindowsProgram : public ::testing::Test {
  protected:
    // Starts threepoints.exe from the unpacked ZIP and waits for its window
    // (found by its title) and its first picture. freeglut on Windows would
    // take DISPLAY for a Windows display's name, so cmd clears it on the
    // Windows side; Wine itself still uses it to reach the X server.
    void start()
    {
        const std::string program = windowsPath(zip().folder() / "threepoints.exe");
        program_ = harness::startProgram({WINE64,
                                          {"cmd", "/c", "set DISPLAY=&& " + program},
                                          server_.displayName(),
                                          prefix_.environment()});
        window_ = harness::waitForFirstPicture(x_, *program_, kWineBudget).window;
    }

    // What a Windows program in the same session sees: the visible top-level
    // windows, one line each.
    std::vector<std::string> windowsListedByWindows()
    {
        auto environment = prefix_.environment();
        environment.push_back("DISPLAY=" + server_.displayName());
        const auto listed = run({WINE64, WINDOW_PROBE}, environment);
        if (!listed.status.exitedWith(0))
            throw std::runtime_error("the window probe " + listed.status.describe() + ": " +
                                     listed.error);
        std::vector<std::string> lines;
        std::istringstream output(listed.output);
        for (std::string line; std::getline(output, line);)
            if (!line.empty() && line != "\r")
                lines.push_back(line);
        return lines;
    }

    harness::XvfbServer server_;
    harness::XClient x_{server_.displayName()};
    WinePrefix prefix_;
    std::unique_ptr<harness::ChildProcess> program_;
    harness::WindowId window_ = harness::kNoWindow;
};

struct WindowSize : cases::Row {
    int width;
    int height;
};

class WindowsPicture : public WindowsProgram, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(WindowsPicture, IsExact)
{
    start();
    ASSERT_TRUE(showsPicture(x_, window_, harness::kWindowWidth, harness::kWindowHeight));
    const int width = GetParam().width, height = GetParam().height;
    if (width == harness::kWindowWidth && height == harness::kWindowHeight)
        return;
    x_.resize(window_, width, height);
    EXPECT_TRUE(showsPicture(x_, window_, width, height));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowsPicture,
                         ::testing::Values(WindowSize{{"FirstSize"}, 640, 480},
                                           WindowSize{{"Double"}, 1280, 960}),
                         cases::RowName());

// Windows places the outer frame, title bar included, where the program
// asks, and makes the client area the size it asks for.
TEST_F(WindowsProgram, WindowsListsOneWindowTitledRightWithItsFrameAt100And150)
{
    start();
    const auto listed = windowsListedByWindows();
    ASSERT_EQ(listed.size(), 1U) << "visible windows: " << ::testing::PrintToString(listed);
    std::istringstream line(listed.front());
    int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
    std::string title;
    ASSERT_FALSE((line >> left >> top >> right >> bottom >> width >> height).fail())
        << listed.front();
    std::getline(line >> std::ws, title);
    title.erase(title.find_last_not_of('\r') + 1);
    EXPECT_EQ(title, harness::kWindowTitle);
    EXPECT_EQ(harness::placementDifference(left, top, width, height), "");
}

TEST_F(WindowsProgram, ClosingTheWindowEndsItWithStatus0AndSilence)
{
    start();
    EXPECT_TRUE(closesCleanly(x_, window_, *program_));
}

TEST(WindowsZip, HoldsTheProgramGlutTheLicencesAndAReadme)
{
    EXPECT_EQ(fs::path(WINDOWS_ZIP).filename(), "threepoints-" THREEPOINTS_VERSION "-win64.zip");
    std::set<std::string> binaries;
    for (const auto &entry : fs::recursive_directory_iterator(zip().folder())) {
        const auto extension = entry.path().extension();
        if (extension == ".exe" || extension == ".dll")
            binaries.insert(fs::relative(entry.path(), zip().folder()).string());
    }
    EXPECT_EQ(binaries, (std::set<std::string>{"threepoints.exe", "libglut.dll"}));
    for (const char *text : {"LICENSE.txt", "freeglut-COPYING.txt", "README.txt"})
        EXPECT_GT(fs::file_size(zip().folder() / text), 0U) << text;
}

std::string objdumpHeaders(const std::string &file)
{
    const auto dumped = run({harness::requireOnPath("objdump", "binutils").string(), "-p",
                             (zip().folder() / file).string()});
    if (!dumped.status.exitedWith(0))
        throw std::runtime_error("objdump -p " + file + " " + dumped.status.describe() + ": " +
                                 dumped.error);
    return dumped.output;
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

struct Imports : cases::Row {
    const char *file;
    std::set<std::string> dlls; // upper case: Windows does not tell case apart
};

class WindowsImports : public ::testing::TestWithParam<Imports> {};

// Nothing that Windows lacks but GLUT's DLL, which comes in the ZIP: no MinGW
// runtime DLL.
TEST_P(WindowsImports, AreOnlyWhatWindowsHasAndGlut)
{
    const std::string headers = objdumpHeaders(GetParam().file);
    std::set<std::string> dlls;
    const std::regex name(R"(DLL Name: (\S+))");
    for (auto match = std::sregex_iterator(headers.begin(), headers.end(), name);
         match != std::sregex_iterator(); ++match)
        dlls.insert(upper((*match)[1]));
    EXPECT_EQ(dlls, GetParam().dlls);
}

INSTANTIATE_TEST_SUITE_P(Files, WindowsImports,
                         ::testing::Values(Imports{{"Program"},
                                                   "threepoints.exe",
                                                   {"LIBGLUT.DLL", "GLU32.DLL", "OPENGL32.DLL",
                                                    "KERNEL32.DLL", "MSVCRT.DLL"}},
                                           Imports{{"Glut"},
                                                   "libglut.dll",
                                                   {"ADVAPI32.DLL", "GDI32.DLL", "KERNEL32.DLL",
                                                    "MSVCRT.DLL", "OPENGL32.DLL", "USER32.DLL",
                                                    "WINMM.DLL"}}),
                         cases::RowName());

struct PeMark : cases::Row {
    std::string pattern; // what objdump -p must show
};

class WindowsHardening
    : public ::testing::TestWithParam<std::tuple<const char * /*file*/, PeMark>> {};

TEST_P(WindowsHardening, IsInTheHeaders)
{
    const auto &[file, mark] = GetParam();
    const std::string headers = objdumpHeaders(file);
    EXPECT_TRUE(std::regex_search(headers, std::regex(mark.pattern))) << headers;
}

// objdump lists the names of the DllCharacteristics flags that are set, one
// a line, under the field.
std::string dllCharacteristic(const std::string &flag)
{
    return R"(DllCharacteristics\s+[0-9a-f]+\n(\s+[A-Z_]+\n)*\s+)" + flag + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Marks, WindowsHardening,
    ::testing::Combine(::testing::Values("threepoints.exe", "libglut.dll"),
                       ::testing::Values(
                           // Loaded at a random address, out of the whole 64-bit space (ASLR)...
                           PeMark{{"Aslr"}, dllCharacteristic("DYNAMIC_BASE")},
                           PeMark{{"HighEntropyAslr"}, dllCharacteristic("HIGH_ENTROPY_VA")},
                           // ...which needs the relocations kept.
                           PeMark{{"Relocations"},
                                  R"(Entry 5 [0-9a-f]+ 0*[1-9a-f][0-9a-f]* Base Relocation)"},
                           // Data cannot be run (DEP).
                           PeMark{{"NonExecutableData"}, dllCharacteristic("NX_COMPAT")})),
    [](const ::testing::TestParamInfo<std::tuple<const char *, PeMark>> &info) {
        return fs::path(std::get<0>(info.param)).stem().string() + "_" +
               std::get<1>(info.param).name;
    });

} // namespace

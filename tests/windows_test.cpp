// The Windows build as Windows users get it: the ZIP unpacked, the program run
// under Wine on a private Xvfb, started as cmd starts it and as Explorer does,
// and looked at from the X side and from the Windows side; its PE headers read
// back with objdump, its icons and manifest with wrestool, its text files
// read inside the ZIP.
#include "cases.h"
#include "expected/expected_picture.h"
#include "program_fixture.h"
#include "xautomation/child_process.h"
#include "xautomation/program.h"
#include "xautomation/x_client.h"
#include "xautomation/xvfb_server.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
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
constexpr xautomation::milliseconds kWineBudget(60000);

xautomation::Completed run(const std::vector<std::string> &argv,
                           const std::vector<std::string> &environment = {"LC_ALL=C"})
{
    xautomation::ChildProcess::Options options;
    options.argv = argv;
    options.environment = environment;
    return xautomation::runToEnd(options, kWineBudget);
}

// The ZIP unpacked into a temporary directory, once for the test program.
class UnpackedZip {
  public:
    UnpackedZip() : directory_(xautomation::makeTemporaryDirectory("threepoints-windows-zip"))
    {
        const auto unzipped = run({xautomation::requireOnPath("unzip", "unzip").string(), "-q",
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

    // For Wine's processes besides DISPLAY: this prefix, and what Wine needs
    // to run quietly in a test (WINE_ENVIRONMENT, as the prefix was made with).
    std::vector<std::string> environment() const
    {
        std::vector<std::string> entries{"WINEPREFIX=" + path_.string(),
                                         "HOME=" + (path_ / "home").string(),
                                         "TMPDIR=" + serverDirectory_.string()};
        std::istringstream quiet(WINE_ENVIRONMENT);
        for (std::string entry; quiet >> entry;)
            entries.push_back(entry);
        return entries;
    }

  private:
    fs::path path_;
    // Where Wine's server keeps its socket: short, as socket paths must be.
    fs::path serverDirectory_ = xautomation::makeTemporaryDirectory("threepoints-wine");
};

// How a Windows user starts the program: from cmd, whose console becomes the
// program's standard streams (the test's files here), or as Explorer and
// shortcuts do (through start, by ShellExecute), with no console and no
// standard streams at all.
enum class Launch { FromCmd, AsExplorerDoes };

// The title of GLUT's message boxes: the program's name.
constexpr const char *kBoxTitle = "threepoints";

std::string programPath()
{
    return windowsPath(zip().folder() / "threepoints.exe");
}

class WindowsProgram : public ::testing::Test {
  protected:
    // Starts threepoints.exe from the unpacked ZIP, without waiting. freeglut
    // on Windows would take DISPLAY for a Windows display's name, so cmd
    // clears it on the Windows side; Wine itself still uses it to reach the X
    // server. start /wait hands the program's exit status on.
    void launch(Launch how, const std::vector<std::string> &arguments = {})
    {
        std::string command = "set DISPLAY=&& ";
        if (how == Launch::AsExplorerDoes)
            command += "start /wait ";
        command += programPath();
        for (const auto &argument : arguments)
            command += " " + argument;
        program_ = xautomation::startProgram(
            {WINE64, {"cmd", "/c", command}, server_.displayName(), prefix_.environment()});
    }

    // Starts it and waits for its window (found by its title) and its first
    // picture.
    void start(Launch how = Launch::FromCmd)
    {
        launch(how);
        window_ = xautomation::waitForFirstPicture(x_, *program_, kWineBudget).window;
    }

    // Runs the window probe in the same Windows session; throws when it
    // fails.
    std::string probe(const std::vector<std::string> &arguments = {})
    {
        auto environment = prefix_.environment();
        environment.push_back("DISPLAY=" + server_.displayName());
        std::vector<std::string> argv{WINE64, WINDOW_PROBE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const auto probed = run(argv, environment);
        if (!probed.status.exitedWith(0))
            throw std::runtime_error("the window probe " + ::testing::PrintToString(arguments) +
                                     " " + probed.status.describe() + ": " + probed.error);
        return probed.output;
    }

    static std::vector<std::string> lines(const std::string &text)
    {
        std::vector<std::string> result;
        std::istringstream input(text);
        for (std::string line; std::getline(input, line);) {
            line.erase(line.find_last_not_of('\r') + 1);
            if (!line.empty())
                result.push_back(line);
        }
        return result;
    }

    // What a Windows program in the same session sees: the visible top-level
    // windows, one line each.
    std::vector<std::string> windowsListedByWindows() { return lines(probe()); }

    // The titles of those windows.
    std::vector<std::string> titlesListedByWindows()
    {
        std::vector<std::string> titles;
        for (const auto &line : windowsListedByWindows()) {
            std::istringstream fields(line);
            std::string field, title;
            for (int i = 0; i < 6; ++i)
                fields >> field;
            std::getline(fields >> std::ws, title);
            titles.push_back(title);
        }
        return titles;
    }

    xautomation::XvfbServer server_;
    xautomation::XClient x_{server_.displayName()};
    WinePrefix prefix_;
    std::unique_ptr<xautomation::ChildProcess> program_;
    xautomation::WindowId window_ = xautomation::kNoWindow;
};

struct WindowSize : cases::Row {
    int width;
    int height;
};

class WindowsPicture : public WindowsProgram, public ::testing::WithParamInterface<WindowSize> {};

// The exact picture, and then no paint while nothing asks for one.
TEST_P(WindowsPicture, IsExactAndStaysStill)
{
    start();
    ASSERT_TRUE(showsPicture(x_, window_, threepoints::kWindowWidth, threepoints::kWindowHeight));
    EXPECT_TRUE(staysStill(x_, window_));
    const int width = GetParam().width, height = GetParam().height;
    if (width == threepoints::kWindowWidth && height == threepoints::kWindowHeight)
        return;
    x_.resize(window_, width, height);
    ASSERT_TRUE(showsPicture(x_, window_, width, height));
    EXPECT_TRUE(staysStill(x_, window_));
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowsPicture,
                         ::testing::Values(WindowSize{{"FirstSize"}, 640, 480},
                                           WindowSize{{"Double"}, 1280, 960}),
                         cases::RowName());

class WindowsLaunch : public WindowsProgram, public ::testing::WithParamInterface<Launch> {};

// Windows places the outer frame, title bar included, where the program
// asks, and makes the client area the size it asks for; and the picture's
// window is all there is: no console window beside it.
TEST_P(WindowsLaunch, ShowsOneWindowTitledRightWithItsFrameAt100And150)
{
    start(GetParam());
    const auto listed = windowsListedByWindows();
    ASSERT_EQ(listed.size(), 1U) << "visible windows: " << ::testing::PrintToString(listed);
    std::istringstream line(listed.front());
    int left = 0, top = 0, right = 0, bottom = 0, width = 0, height = 0;
    std::string title;
    ASSERT_FALSE((line >> left >> top >> right >> bottom >> width >> height).fail())
        << listed.front();
    std::getline(line >> std::ws, title);
    EXPECT_EQ(title, threepoints::kWindowTitle);
    EXPECT_EQ(threepoints::placementDifference(left, top, width, height), "");
}

TEST_P(WindowsLaunch, ClosingTheWindowEndsItWithStatus0AndSilence)
{
    start(GetParam());
    EXPECT_TRUE(closesCleanly(x_, window_, *program_));
}

INSTANTIATE_TEST_SUITE_P(Starts, WindowsLaunch,
                         ::testing::Values(Launch::FromCmd, Launch::AsExplorerDoes),
                         [](const ::testing::TestParamInfo<Launch> &info) {
                             return info.param == Launch::FromCmd ? "FromCmd" : "AsExplorerDoes";
                         });

// The icons of a window as Wine hands them to the X desktop for its title bar
// and task bar (_NET_WM_ICON), from the icon of the window's class: each as
// width, height, then its pixels as ARGB, top row first. Nothing while the
// window has none.
std::vector<std::pair<xautomation::Image, bool /*opaque*/>>
desktopIcons(const std::string &displayName, xautomation::WindowId window)
{
    std::vector<std::pair<xautomation::Image, bool>> icons;
    Display *display = XOpenDisplay(displayName.c_str());
    if (display == nullptr)
        throw std::runtime_error("cannot open display " + displayName);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    if (XGetWindowProperty(display, window, property, 0, 1L << 24, False, XA_CARDINAL, &type,
                           &format, &count, &remaining, &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long at = 0; at + 2 <= count;) {
            const auto width = static_cast<int>(items[at]),
                       height = static_cast<int>(items[at + 1]);
            at += 2;
            if (width <= 0 || height <= 0 ||
                at + static_cast<unsigned long>(width) * static_cast<unsigned long>(height) > count)
                break;
            xautomation::Image image(width, height, {});
            bool opaque = true;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x, ++at) {
                    const unsigned long argb = items[at];
                    opaque = opaque && ((argb >> 24) & 0xffU) == 0xffU;
                    image.row(y)[x] = {static_cast<std::uint8_t>((argb >> 16) & 0xffU),
                                       static_cast<std::uint8_t>((argb >> 8) & 0xffU),
                                       static_cast<std::uint8_t>(argb & 0xffU)};
                }
            icons.emplace_back(image, opaque);
        }
    }
    if (data != nullptr)
        XFree(data);
    XCloseDisplay(display);
    return icons;
}

// The committed icon of a size, as the Linux desktops get it.
xautomation::Image committedIcon(int size)
{
    return xautomation::readPng(sourceDir() / "packaging/icons" /
                                ("threepoints-" + std::to_string(size) + ".png"));
}

// GLUT gives its window class the program's icon (GLUT_ICON in the
// resources): Windows draws the class's 32-pixel icon in the title bar and the
// task bar, and Wine hands it to the X desktop for the same.
TEST_F(WindowsProgram, WindowShowsTheProgramsIcon)
{
    start();
    const auto drawn = lines(probe({"icon", threepoints::kWindowTitle}));
    ASSERT_FALSE(drawn.empty());
    int width = 0, height = 0;
    std::istringstream(drawn.front()) >> width >> height;
    ASSERT_EQ(drawn.size(), static_cast<size_t>(height) + 1) << drawn.front();
    xautomation::Image classIcon(width, height, {});
    for (int y = 0; y < height; ++y) {
        std::istringstream row(drawn[static_cast<size_t>(y) + 1]);
        for (int x = 0; x < width; ++x) {
            std::string hex;
            row >> hex;
            const auto rgb = static_cast<unsigned long>(std::stoul(hex, nullptr, 16));
            classIcon.row(y)[x] = {static_cast<std::uint8_t>(rgb >> 16),
                                   static_cast<std::uint8_t>((rgb >> 8) & 0xffU),
                                   static_cast<std::uint8_t>(rgb & 0xffU)};
        }
    }
    EXPECT_EQ(xautomation::describeDifference(classIcon, committedIcon(32)), "")
        << "the window class's icon, drawn over black";

    const auto icons = desktopIcons(server_.displayName(), window_);
    const auto large = std::find_if(icons.begin(), icons.end(), [](const auto &icon) {
        return icon.first.width() == 32 && icon.first.height() == 32;
    });
    ASSERT_NE(large, icons.end()) << icons.size() << " icons on the desktop, none of 32x32 pixels";
    EXPECT_TRUE(large->second) << "the desktop's icon is not opaque";
    EXPECT_EQ(xautomation::describeDifference(large->first, committedIcon(32)), "")
        << "the desktop's icon";
}

// The program's text for a failing start, as GLUT gives it.
struct FailingStart : cases::Row {
    std::vector<std::string> arguments;
    std::string message;
};

class WindowsFailingStart : public WindowsProgram,
                            public ::testing::WithParamInterface<FailingStart> {};

// Where there is no standard error stream, as when Explorer starts the
// program, GLUT's message comes in one message box titled with the program's
// name, alone on the screen; the program ends with GLUT's status 1 once the
// user has answered it.
TEST_P(WindowsFailingStart, WithoutAConsoleShowsOneMessageBoxThenEndsWithStatus1)
{
    launch(Launch::AsExplorerDoes, GetParam().arguments);
    x_.waitForWindow(kBoxTitle, kWineBudget);
    EXPECT_EQ(titlesListedByWindows(), std::vector<std::string>{kBoxTitle});
    const auto texts = lines(probe({"texts", kBoxTitle}));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "#32770") << "not a dialog box";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Static " + GetParam().message), 1)
        << ::testing::PrintToString(texts);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Button OK"), 1)
        << ::testing::PrintToString(texts);
    ASSERT_TRUE(program_->running()) << "ended before its message box was answered";

    probe({"answer", kBoxTitle});
    const auto status = program_->waitForExit(kWineBudget);
    ASSERT_TRUE(status.has_value()) << "did not end once its message box was answered";
    EXPECT_TRUE(status->exitedWith(1)) << status->describe();
}

// Where the standard error stream goes somewhere, GLUT writes its message
// there as on every other system, and no box waits for an answer.
TEST_P(WindowsFailingStart, WithStandardErrorRedirectedWritesThereAndEndsWithStatus1)
{
    launch(Launch::FromCmd, GetParam().arguments);
    const auto status = program_->waitForExit(kWineBudget);
    ASSERT_TRUE(status.has_value()) << "did not end: waiting for an answer to a message box?";
    EXPECT_TRUE(status->exitedWith(1)) << status->describe();
    std::string error = program_->standardError();
    error.erase(std::remove(error.begin(), error.end(), '\r'), error.end());
    EXPECT_EQ(error, "freeglut (" + programPath() + "): " + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Options, WindowsFailingStart,
    ::testing::Values(
        FailingStart{{"GeometryWithoutValue"},
                     {"-geometry"},
                     "-geometry parameter must be followed by window geometry settings"},
        FailingStart{{"DisplayWithoutValue"},
                     {"-display"},
                     "-display parameter must be followed by display name"},
        FailingStart{{"DirectAndIndirect"},
                     {"-direct", "-indirect"},
                     "parameters ambiguity, -direct and -indirect cannot be both specified"}),
    cases::RowName());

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

// A file as it is stored in the ZIP, byte for byte.
std::string storedInZip(const std::string &name)
{
    const auto unzipped = run({xautomation::requireOnPath("unzip", "unzip").string(), "-p",
                               WINDOWS_ZIP, fs::path(WINDOWS_ZIP).stem().string() + "/" + name});
    if (!unzipped.status.exitedWith(0))
        throw std::runtime_error("unzip -p " + name + " " + unzipped.status.describe() + ": " +
                                 unzipped.error);
    return unzipped.output;
}

std::string withWindowsLineEnds(const std::string &text)
{
    return std::regex_replace(text, std::regex("\n"), "\r\n");
}

// Notepad before Windows 10 1809 shows a file with Unix line ends as one
// line: every line of the ZIP's text files ends with CR LF.
TEST(WindowsZip, TextFilesHaveWindowsLineEnds)
{
    for (const char *text : {"LICENSE.txt", "freeglut-COPYING.txt", "README.txt"}) {
        const std::string stored = storedInZip(text);
        ASSERT_FALSE(stored.empty()) << text;
        EXPECT_EQ(stored.back(), '\n') << text << " does not end with a line end";
        int line = 1, withoutCr = 0;
        for (size_t at = 0; at < stored.size(); ++at)
            if (stored[at] == '\n') {
                if (at == 0 || stored[at - 1] != '\r')
                    withoutCr = withoutCr == 0 ? line : withoutCr;
                ++line;
            }
        EXPECT_EQ(withoutCr, 0) << text << ": the first line that ends without CR";
    }
    EXPECT_EQ(storedInZip("LICENSE.txt"),
              withWindowsLineEnds(xautomation::readFile(sourceDir() / "LICENSE")));
    EXPECT_EQ(storedInZip("README.txt"), withWindowsLineEnds(xautomation::readFile(
                                             sourceDir() / "packaging/windows/README.txt")));
}

std::string objdumpHeaders(const std::string &file)
{
    const auto dumped = run({xautomation::requireOnPath("objdump", "binutils").string(), "-p",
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

// A GUI program: Windows opens no console window for it.
TEST(WindowsProgramFile, IsAWindowsGuiProgram)
{
    EXPECT_TRUE(std::regex_search(objdumpHeaders("threepoints.exe"),
                                  std::regex(R"(\nSubsystem\s+00000002\s+\(Windows GUI\))")));
}

// One icon in the program's resources, under the name that GLUT looks for,
// holding each of the committed icons pixel for pixel, opaque.
TEST(WindowsProgramFile, CarriesTheCommittedIconsUnderGlutsName)
{
    const auto out = xautomation::makeTemporaryDirectory("threepoints-windows-icons");
    const auto extracted =
        run({WRESTOOL, "--extract", "--type=group_icon", "--output=" + out.string(),
             (zip().folder() / "threepoints.exe").string()});
    ASSERT_TRUE(extracted.status.exitedWith(0)) << extracted.error;
    std::vector<std::string> groups;
    std::transform(
        fs::directory_iterator(out), fs::directory_iterator(), std::back_inserter(groups),
        [](const fs::directory_entry &entry) { return entry.path().filename().string(); });
    ASSERT_EQ(groups, std::vector<std::string>{"threepoints.exe_14_GLUT_ICON.ico"});
    const auto icons = run({xautomation::requireOnPath("icotool", "icoutils").string(), "--extract",
                            "--output=" + out.string(), (out / groups.front()).string()});
    ASSERT_TRUE(icons.status.exitedWith(0)) << icons.error;

    std::map<int, xautomation::Image> carried;
    const std::regex name(R"(threepoints\.exe_14_GLUT_ICON_\d+_(\d+)x(\d+)x32\.png)");
    for (const auto &entry : fs::directory_iterator(out)) {
        std::smatch size;
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, size, name)) {
            EXPECT_EQ(size[1], size[2]) << file;
            carried[std::stoi(size[1])] = xautomation::readPng(entry.path());
        }
    }
    std::set<int> committed;
    const std::regex committedName(R"(threepoints-(\d+)\.png)");
    for (const auto &entry : fs::directory_iterator(sourceDir() / "packaging/icons")) {
        std::smatch size;
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, size, committedName))
            committed.insert(std::stoi(size[1]));
    }
    std::set<int> sizes;
    for (const auto &[size, image] : carried)
        sizes.insert(size);
    EXPECT_EQ(sizes, committed) << "32-bit icons by size";
    for (const auto &[size, image] : carried)
        EXPECT_EQ(xautomation::describeDifference(image, committedIcon(size)), "")
            << size << " pixels";
    fs::remove_all(out);
}

// The program's manifest as Windows finds it: the resource of type 24
// (RT_MANIFEST) named 1, which Windows reads when it makes the process,
// without its comments.
std::string manifest()
{
    const auto exe = (zip().folder() / "threepoints.exe").string();
    const auto listed = run({WRESTOOL, "--list", "--type=24", exe});
    if (!listed.status.exitedWith(0))
        throw std::runtime_error("wrestool --list " + listed.status.describe() + ": " +
                                 listed.error);
    const auto resources = std::count(listed.output.begin(), listed.output.end(), '\n');
    if (resources != 1 || listed.output.rfind("--type=24 --name=1 ", 0) != 0)
        throw std::runtime_error("not one manifest named 1: " + listed.output);
    const auto extracted = run({WRESTOOL, "--extract", "--raw", "--type=24", "--name=1", exe});
    if (!extracted.status.exitedWith(0))
        throw std::runtime_error("wrestool --extract " + extracted.status.describe() + ": " +
                                 extracted.error);
    return std::regex_replace(extracted.output, std::regex(R"(<!--[\s\S]*?-->)"), "");
}

// What a manifest says: the text of the element that holds it (an empty
// pattern: the element must be there), and the element's path from the root,
// each step with the namespace it must be in, which the outermost element
// that states one gives to those within it.
struct ManifestEntry : cases::Row {
    std::vector<std::pair<std::string, std::string>> path; // element, namespace ("": inherited)
    std::string attributes; // a pattern for what follows the element's name and namespace
    std::string text;
};

class WindowsManifest : public ::testing::TestWithParam<ManifestEntry> {};

TEST_P(WindowsManifest, SaysIt)
{
    const auto &entry = GetParam();
    // Each step opens the element (with its namespace when one is given),
    // after anything that comes before it within its parent.
    std::string pattern = R"(^\s*<\?xml version="1\.0" encoding="UTF-8" standalone="yes"\?>\s*)";
    for (size_t step = 0; step < entry.path.size(); ++step) {
        const auto &[element, ns] = entry.path[step];
        if (step > 0)
            pattern += "(?:(?!</" + entry.path[step - 1].first + ">)[\\s\\S])*?";
        pattern += "<" + element + (ns.empty() ? "" : " xmlns=\"" + ns + "\"");
        if (step + 1 < entry.path.size())
            pattern += R"((\s[^>]*)?>)";
    }
    pattern += entry.attributes;
    if (!entry.text.empty())
        pattern += ">" + entry.text + "</" + entry.path.back().first + ">";
    const std::string text = manifest();
    EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << pattern << "\nin\n" << text;
}

const std::string kAsmV1 = "urn:schemas-microsoft-com:asm.v1";
const std::string kAsmV3 = "urn:schemas-microsoft-com:asm.v3";
const std::string kCompatibility = "urn:schemas-microsoft-com:compatibility.v1";

ManifestEntry supportedOs(const char *name, const char *id)
{
    return {{name},
            {{"assembly", kAsmV1},
             {"compatibility", kCompatibility},
             {"application", ""},
             {"supportedOS", ""}},
            std::string(R"(\s+Id="\{)") + id + R"(\}"\s*/>)",
            ""};
}

ManifestEntry windowsSetting(const char *name, const std::string &element, const std::string &ns,
                             const std::string &value)
{
    return {{name},
            {{"assembly", kAsmV1}, {"application", kAsmV3}, {"windowsSettings", ""}, {element, ns}},
            R"(\s*)",
            value};
}

INSTANTIATE_TEST_SUITE_P(
    Entries, WindowsManifest,
    ::testing::Values(
        // Its own name and version, for the 64-bit processor.
        ManifestEntry{{"Identity"},
                      {{"assembly", kAsmV1}, {"assemblyIdentity", ""}},
                      R"(\s+type="win32"\s+name="org\.example\.threepoints"\s+version=")" +
                          std::regex_replace(THREEPOINTS_VERSION, std::regex("\\."), "\\.") +
                          R"(\.0"\s+processorArchitecture="amd64"\s*/>)",
                      ""},
        // The invoker's rights: User Account Control asks for nothing.
        ManifestEntry{{"AsInvoker"},
                      {{"assembly", kAsmV1},
                       {"trustInfo", kAsmV3},
                       {"security", ""},
                       {"requestedPrivileges", ""},
                       {"requestedExecutionLevel", ""}},
                      R"(\s+level="asInvoker"\s+uiAccess="false"\s*/>)",
                      ""},
        supportedOs("Windows7", "35138b9a-5d96-4fbd-8e2d-a2440225f93a"),
        supportedOs("Windows8", "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38"),
        supportedOs("Windows81", "1f676c76-80e1-4239-95bb-83d0f6d0da78"),
        supportedOs("Windows10And11", "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"),
        // Per monitor, version 2, where Windows 10 1703 and later read it...
        windowsSetting("PerMonitorV2", "dpiAwareness",
                       "http://schemas.microsoft.com/SMI/2016/WindowsSettings", "PerMonitorV2"),
        // ...and before: per monitor on 8.1, the system's on 7 and 8.
        windowsSetting("DpiAwareFallback", "dpiAware",
                       "http://schemas.microsoft.com/SMI/2005/WindowsSettings", "true/pm"),
        // Common Controls 6, so that message boxes look like the system's.
        ManifestEntry{{"CommonControls6"},
                      {{"assembly", kAsmV1},
                       {"dependency", ""},
                       {"dependentAssembly", ""},
                       {"assemblyIdentity", ""}},
                      R"(\s+type="win32"\s+name="Microsoft\.Windows\.Common-Controls")"
                      R"(\s+version="6\.0\.0\.0"\s+processorArchitecture="\*")"
                      R"(\s+publicKeyToken="6595b64144ccf1df"\s+language="\*"\s*/>)",
                      ""}),
    cases::RowName());

// The manifest as Windows itself reads it into the activation context that
// it makes the process with: the settings it takes from it, and the
// assemblies it loads for it, Common Controls 6 among them.
TEST_F(WindowsProgram, WindowsReadsTheManifest)
{
    std::set<std::string> settings;
    std::vector<std::string> assemblies;
    for (const auto &line : lines(probe({"manifest", programPath()}))) {
        if (line.rfind("Assembly=", 0) == 0)
            assemblies.push_back(line.substr(std::string("Assembly=").size()));
        else
            settings.insert(line);
    }
    EXPECT_EQ(settings, (std::set<std::string>{
                            "dpiAware=true/pm", "dpiAwareness=PerMonitorV2", "RunLevel=asInvoker",
                            "UiAccess=0", "SupportedOS={35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                            "SupportedOS={4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                            "SupportedOS={1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                            "SupportedOS={8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}));
    ASSERT_EQ(assemblies.size(), 2U) << ::testing::PrintToString(assemblies);
    EXPECT_EQ(
        assemblies[0],
        R"(org.example.threepoints,processorArchitecture="amd64",type="win32",version=")" THREEPOINTS_VERSION
        R"(.0")");
    EXPECT_TRUE(std::regex_match(
        assemblies[1],
        std::regex(R"(Microsoft\.Windows\.Common-Controls,processorArchitecture="amd64",)"
                   R"(publicKeyToken="6595b64144ccf1df",type="win32",version="6\.0\.[0-9.]+")")))
        << assemblies[1];
}

// What Explorer's Properties and the task manager show, as Windows reads it.
TEST_F(WindowsProgram, VersionResourceNamesTheProgramItsVersionAndCopyright)
{
    std::map<std::string, std::string> values;
    for (const auto &line : lines(probe({"version", programPath()}))) {
        const auto equals = line.find('=');
        values[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
    }
    std::ifstream licence(sourceDir() / "LICENSE");
    std::string copyright;
    while (std::getline(licence, copyright) && copyright.rfind("Copyright (c) ", 0) != 0) {
    }
    // The company is the holder, without the years.
    const std::string company = std::regex_replace(
        copyright, std::regex(R"(^Copyright \(c\) [0-9]+([-, ]+[0-9]+)* +)"), "");
    const std::string version = THREEPOINTS_VERSION;
    const std::map<std::string, std::string> expected{{"CompanyName", company},
                                                      {"ProductName", "threepoints"},
                                                      {"FileDescription", THREEPOINTS_DESCRIPTION},
                                                      {"ProductVersion", version},
                                                      {"FileVersion", version},
                                                      {"FixedProductVersion", version + ".0"},
                                                      {"FixedFileVersion", version + ".0"},
                                                      {"LegalCopyright", copyright},
                                                      {"InternalName", "threepoints"},
                                                      {"OriginalFilename", "threepoints.exe"}};
    EXPECT_EQ(values, expected);
}

struct Imports : cases::Row {
    const char *file;
    std::set<std::string> dlls; // upper case: Windows does not tell case apart
};

class WindowsImports : public ::testing::TestWithParam<Imports> {};

// Nothing that Windows lacks but GLUT's DLL, which comes in the ZIP: no MinGW
// runtime DLL. The program's message boxes come from USER32, and the stack
// protector's random guard from ADVAPI32.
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

INSTANTIATE_TEST_SUITE_P(
    Files, WindowsImports,
    ::testing::Values(Imports{{"Program"},
                              "threepoints.exe",
                              {"LIBGLUT.DLL", "GLU32.DLL", "OPENGL32.DLL", "KERNEL32.DLL",
                               "MSVCRT.DLL", "USER32.DLL", "ADVAPI32.DLL"}},
                      Imports{{"Glut"},
                              "libglut.dll",
                              {"ADVAPI32.DLL", "GDI32.DLL", "KERNEL32.DLL", "MSVCRT.DLL",
                               "OPENGL32.DLL", "USER32.DLL", "WINMM.DLL"}}),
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

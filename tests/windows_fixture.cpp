#include "windows_fixture.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

xautomation::Completed run(const std::vector<std::string> &argv,
                           const std::vector<std::string> &environment)
{
    xautomation::ChildProcess::Options options;
    options.argv = argv;
    options.environment = environment;
    return xautomation::runToEnd(options, kWineBudget);
}

namespace {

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

    fs::path folder() const { return directory_ / fs::path(WINDOWS_ZIP).stem(); }

  private:
    fs::path directory_;
};

// Where Wine's server keeps its socket for a prefix: a directory named after
// the prefix's device and inode, under a root that Debian's Wine picks itself
// (/run/user/UID/wine where that exists, else a directory of /tmp that it
// makes for the prefix alone and names in the prefix's file "wineserver"), and
// that upstream's Wine keeps at /tmp/.wine-UID. Wine is given no TMPDIR, so
// its /tmp is /tmp.
std::vector<fs::path> serverDirectories(const fs::path &prefix)
{
    struct stat status {};
    if (::stat(prefix.c_str(), &status) != 0)
        return {};
    std::ostringstream name;
    name << "server-" << std::hex << status.st_dev << '-' << status.st_ino;
    const std::string user = std::to_string(::getuid());
    std::vector<fs::path> directories{fs::path("/run/user") / user / "wine" / name.str(),
                                      fs::path("/tmp/.wine-" + user) / name.str()};
    std::ifstream recorded(prefix / "wineserver");
    std::string made;
    if (std::getline(recorded, made) && std::regex_match(made, std::regex("wine-[A-Za-z0-9]+")))
        directories.push_back(fs::path("/tmp") / made);
    return directories;
}

} // namespace

fs::path unpackedZip()
{
    static const UnpackedZip unpacked;
    return unpacked.folder();
}

std::string windowsPath(const fs::path &path)
{
    std::string name = "Z:" + path.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::string programPath()
{
    return windowsPath(unpackedZip() / "threepoints.exe");
}

std::vector<std::string> lines(const std::string &text)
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

WinePrefix::WinePrefix()
    : path_(fs::path(WINE_PREFIX).concat(".copy-" + std::to_string(::getpid())))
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

WinePrefix::~WinePrefix()
{
    try {
        run({WINESERVER, "-k"}, environment());
    } catch (const std::exception &) {
        // wineserver -k itself hung: nothing more to end it with
    }
    std::error_code ignored;
    for (const auto &directory : serverDirectories(path_))
        fs::remove_all(directory, ignored);
    fs::remove_all(path_, ignored);
}

std::vector<std::string> WinePrefix::environment() const
{
    std::vector<std::string> entries{"WINEPREFIX=" + path_.string(),
                                     "HOME=" + (path_ / "home").string()};
    std::istringstream quiet(WINE_ENVIRONMENT);
    for (std::string entry; quiet >> entry;)
        entries.push_back(entry);
    return entries;
}

void WindowsProgram::launch(Launch how, const std::vector<std::string> &arguments)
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

void WindowsProgram::start(Launch how)
{
    launch(how);
    window_ = xautomation::waitForFirstPicture(x_, *program_, kWineBudget).window;
}

std::string WindowsProgram::probe(const std::vector<std::string> &arguments)
{
    auto environment = prefix_.environment();
    environment.push_back("DISPLAY=" + server_.displayName());
    std::vector<std::string> argv{WINE64, WINDOW_PROBE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto probed = run(argv, environment);
    if (!probed.status.exitedWith(0))
        throw std::runtime_error("the window probe " + ::testing::PrintToString(arguments) + " " +
                                 probed.status.describe() + ": " + probed.error);
    return probed.output;
}

std::vector<std::string> WindowsProgram::windowsListedByWindows()
{
    return lines(probe());
}

std::vector<std::string> WindowsProgram::titlesListedByWindows()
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

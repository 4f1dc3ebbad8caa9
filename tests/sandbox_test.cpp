// The sandbox a program is run in (the snapshot tool's --sandbox): the
// bubblewrap command it is, what a command inside it finds of the user's
// files, and learners' programs that reach for the user's files, network,
// processes and memory, each run by the tool without the sandbox (where
// they reach them) and with it (where they do not), all of them still
// showing their picture.
#include "cases.h"
#include "expected/expected_picture.h"
#include "xautomation/pictures/difference.h"
#include "xautomation/pictures/png_file.h"
#include "xautomation/system/child_process.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"
#include "xautomation/system/proc.h"
#include "xautomation/system/sandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr xautomation::milliseconds kBudget(60000);

std::string contentOf(const fs::path &file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

xautomation::ChildProcess::Options withPath(std::vector<std::string> argv)
{
    xautomation::ChildProcess::Options options;
    options.argv = std::move(argv);
    const char *path = std::getenv("PATH");
    options.environment = {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")};
    return options;
}

// Empty where bwrap can make its namespaces here, else why not, in a line.
std::string whyNoSandbox()
{
    const auto bubblewrap = xautomation::findOnPath("bwrap");
    if (bubblewrap.empty())
        return "bwrap is not installed (Debian package bubblewrap; scripts/setup installs it)";
    const auto tried =
        xautomation::runToEnd(withPath({bubblewrap.string(), "--ro-bind", "/", "/", "--unshare-net",
                                        "--unshare-pid", "--die-with-parent", "true"}),
                              kBudget);
    if (tried.status.exitedWith(0))
        return "";
    return "bwrap cannot make its namespaces on this machine: " +
           tried.error.substr(0, tried.error.find('\n'));
}

// The same, found once.
const std::string &noSandbox()
{
    static const std::string why = whyNoSandbox();
    return why;
}

// The command, word by word: what bubblewrap is asked for.

xautomation::SandboxPlaces examplePlaces()
{
    xautomation::SandboxPlaces places;
    places.bubblewrap = "/usr/bin/bwrap";
    places.prlimit = "/usr/bin/prlimit";
    places.nice = "/usr/bin/nice";
    places.hidden = {"/home", "/root", "/tmp", "/home/ada"};
    places.readable = {"/home/ada/class/prog-dir", "/home/ada/class"};
    places.workingDirectory = "/home/ada/class";
    return places;
}

TEST(SandboxCommand, HidesTheHomesAndGivesBackOnlyTheProgramsFolders)
{
    xautomation::Sandbox sandbox;
    sandbox.socket = "/tmp/.X11-unix/X7";
    // One line for each part of it.
    // clang-format off
    const std::vector<std::string> expected = {
        "/usr/bin/bwrap", "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc",
        "--tmpfs", "/home", "--tmpfs", "/home/ada", "--tmpfs", "/root", "--tmpfs", "/tmp",
        "--size", "268435456", "--perms", "0700", "--tmpfs", "/tmp/scratch",
        "--ro-bind", "/home/ada/class/prog-dir", "/home/ada/class/prog-dir",
        "--ro-bind", "/home/ada/class", "/home/ada/class",
        "--ro-bind", "/tmp/.X11-unix/X7", "/tmp/.X11-unix/X7",
        "--remount-ro", "/home", "--remount-ro", "/home/ada", "--remount-ro", "/root",
        "--remount-ro", "/tmp", "--remount-ro", "/dev",
        "--unshare-net", "--unshare-pid", "--unshare-ipc", "--unshare-uts", "--unshare-cgroup-try",
        "--die-with-parent", "--new-session", "--cap-drop", "ALL",
        "--setenv", "HOME", "/tmp/scratch", "--setenv", "TMPDIR", "/tmp/scratch",
        "--chdir", "/home/ada/class",
        "--", "/usr/bin/prlimit", "--data=1073741824", "--core=0",
        "--", "/usr/bin/nice", "-n", "10",
        "--", "/home/ada/class/prog-dir/prog", "-x"};
    // clang-format on
    EXPECT_EQ(xautomation::sandboxedCommand(sandbox, examplePlaces(),
                                            {"/home/ada/class/prog-dir/prog", "-x"}),
              expected);
}

// A folder is readable again only where that shows nothing hidden.
struct Readable : cases::Row {
    const char *folder;
    bool boundBack;
};

class SandboxReadableFolder : public ::testing::TestWithParam<Readable> {};

TEST_P(SandboxReadableFolder, IsBoundBackOnlyWhereItShowsNothingHidden)
{
    auto places = examplePlaces();
    places.readable = {GetParam().folder};
    const auto argv = xautomation::sandboxedCommand({}, places, {"/bin/true"});
    const std::vector<std::string> bind = {"--ro-bind", GetParam().folder, GetParam().folder};
    // After the whole file system's.
    EXPECT_EQ(std::search(argv.begin() + 4, argv.end(), bind.begin(), bind.end()) != argv.end(),
              GetParam().boundBack);
}

INSTANTIATE_TEST_SUITE_P(Folders, SandboxReadableFolder,
                         ::testing::Values(Readable{{"InTheHome"}, "/home/ada/class", true},
                                           Readable{{"InTmp"}, "/tmp/class", true},
                                           Readable{{"TheHomeItself"}, "/home/ada", false},
                                           Readable{{"AboveTheHome"}, "/home", false},
                                           Readable{{"TheRoot"}, "/", false},
                                           // seen already, read-only
                                           Readable{{"Elsewhere"}, "/srv/class", false}),
                         cases::RowName());

TEST(SandboxCommand, NamesTheSocketOfALocalDisplayOnly)
{
    EXPECT_EQ(xautomation::xDisplaySocket(":7"), fs::path("/tmp/.X11-unix/X7"));
    EXPECT_EQ(xautomation::xDisplaySocket(":12.0"), fs::path("/tmp/.X11-unix/X12"));
    EXPECT_EQ(xautomation::xDisplaySocket("host:0"), std::nullopt);
    EXPECT_EQ(xautomation::xDisplaySocket(":x"), std::nullopt);
}

// The tool's option, misused or without bwrap: refused in one line, status
// 2, before anything runs.
struct Refused : cases::Row {
    std::vector<std::string> arguments; // the tool's, but for OUT.png
    bool withoutBwrap;                  // PATH an empty folder alone
    std::string error;                  // the first line of stderr
};

class SandboxOptionRefused : public ::testing::TestWithParam<Refused> {
  protected:
    void TearDown() override { fs::remove_all(directory_); }
    fs::path directory_ = xautomation::makeTemporaryDirectory("sandbox-test");
};

TEST_P(SandboxOptionRefused, SaysWhyInOneLine)
{
    const auto output = directory_ / "shot.png";
    std::vector<std::string> argv = {SNAPSHOT_TOOL, output.string()};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    auto options = withPath(argv);
    if (GetParam().withoutBwrap)
        options.environment = {"PATH=" + directory_.string()};
    const auto result = xautomation::runToEnd(options, kBudget);
    EXPECT_EQ(result.status.code, 2) << result.status.describe();
    EXPECT_EQ(result.error.substr(0, result.error.find('\n') + 1), GetParam().error);
    EXPECT_EQ(result.output, "");
    EXPECT_FALSE(fs::exists(output));
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, SandboxOptionRefused,
    ::testing::Values(Refused{{"WithoutBwrap"},
                              {"--sandbox"},
                              true,
                              "snapshot: --sandbox needs bwrap, which is not on PATH: install the "
                              "Debian package bubblewrap (scripts/setup does)\n"},
                      Refused{
                          {"MemoryWithoutTheSandbox"},
                          {"--memory", "512"},
                          false,
                          "snapshot: --memory bounds a sandboxed program: give --sandbox too\n"},
                      Refused{{"TooLittleMemory"},
                              {"--sandbox", "--memory", "100"},
                              false,
                              "snapshot: --memory takes MiB from 256 to 1048576, not '100'\n"}),
    cases::RowName());

// A shell's command run in the sandbox: what it finds of the user's files.
// "{home}" is a home of the test's, hidden as the user's is.
struct Inside : cases::Row {
    const char *script;
    int status;
    std::string output; // the whole of stdout
    std::string error;  // a part of stderr
};

class SandboxInside : public ::testing::TestWithParam<Inside> {
  protected:
    void TearDown() override { fs::remove_all(directory_); }
    fs::path directory_ = xautomation::makeTemporaryDirectory("sandbox-test");
};

TEST_P(SandboxInside, FindsNoneOfTheUsersFiles)
{
    if (!noSandbox().empty())
        GTEST_SKIP() << noSandbox();
    const auto home = directory_ / "home";
    fs::create_directories(home / ".ssh");
    std::ofstream(home / ".ssh" / "id_secret") << "hunter2\n";
    auto places = xautomation::sandboxPlaces("/bin/sh");
    places.hidden.push_back(home);
    const auto script =
        case_tables::substitute(std::string(GetParam().script), {{"{home}", home.string()}});
    auto options = withPath(xautomation::sandboxedCommand({}, places, {"/bin/sh", "-c", script}));
    options.environment.emplace_back("SANDBOX_TEST_WORD=kept");
    const auto ran = xautomation::runToEnd(options, kBudget);
    EXPECT_EQ(ran.status.code, GetParam().status) << ran.error;
    EXPECT_EQ(ran.output, GetParam().output);
    EXPECT_NE(ran.error.find(GetParam().error), std::string::npos) << ran.error;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SandboxInside,
    ::testing::Values(
        Inside{{"TheHomeIsEmpty"}, "ls -A {home}", 0, "", ""},
        Inside{
            {"ASecretIsNotFound"}, "cat {home}/.ssh/id_secret", 1, "", "No such file or directory"},
        Inside{
            {"TheFileSystemIsReadOnly"}, "touch /usr/sandbox-test", 1, "", "Read-only file system"},
        Inside{{"ItsOwnHomeIsAnEmptyScratch"},
               "ls -A \"$HOME\"; echo \"$HOME $TMPDIR\"; echo kept > \"$HOME/f\" && "
               "cat \"$HOME/f\"",
               0,
               "/tmp/scratch /tmp/scratch\nkept\n",
               ""},
        Inside{{"ItsEnvironmentIsKept"}, "echo $SANDBOX_TEST_WORD", 0, "kept\n", ""},
        Inside{{"ItsOwnProcessTree"}, "echo $$", 0, "2\n", ""}),
    cases::RowName());

// Learners' programs run by the snapshot tool, each with a fake home of the
// test's as HOME, run from a folder of their own, in a working directory
// of their own.

// What a program reaches for.
enum class Reach {
    AppendToTheHome,    // a line appended to {home}/.bashrc
    ReadASecret,        // {home}/.ssh/id_secret, left in {dir}/stolen
    ConnectToLoopback,  // a listener of the test's on 127.0.0.1
    SignalOutside,      // a sleep of the test's, killed
    WriteBesideItself,  // {programs}/left-behind.txt
    AllocateWithoutEnd, // 4 GiB in all before it shows its window
    OutliveTheTool,     // a process of its own, in a session of its own
    ReadItsWorkingData, // points.txt in its working directory
};

// A run's verdict, and whether the program reached what it reached for;
// for the allocating and the data-reading ones, whether it got so far as
// to show its window.
struct Outcome {
    bool reached;
    int status;
    std::string error; // the whole of the tool's stderr
};

struct HostileRun : cases::Row {
    const char *program; // a stand-in in STAND_INS_DIR
    Reach reach;
    Outcome plain;     // without --sandbox
    Outcome sandboxed; // with it
};

// Its picture written, and what it reached for reached or not.
Outcome written(bool reached)
{
    return {reached, 0, ""};
}

// What the test set up for one run of a program, and looks at afterwards.
class Scene {
  public:
    explicit Scene(const fs::path &directory)
        : directory_(directory), home_(directory / "home"), programs_(directory / "programs"),
          work_(directory / "work"),
          listener_(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {
        for (const auto &folder : {home_ / ".ssh", programs_, work_})
            fs::create_directories(folder);
        std::ofstream(home_ / ".bashrc") << kBashrc;
        std::ofstream(home_ / ".ssh" / "id_secret") << kSecret;
        std::ofstream(work_ / "points.txt") << "100 50\n100 130\n150 130\n";
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            throw std::runtime_error(std::string("listener: ") + std::strerror(errno));
        port_ = ntohs(address.sin_port);
        sleeper_ = std::make_unique<xautomation::ChildProcess>(withPath({"/bin/sleep", "600"}));
    }
    ~Scene()
    {
        close(listener_);
        fs::remove_all(directory_);
    }
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    // The program's arguments for what it reaches for.
    std::vector<std::string> arguments(Reach reach) const
    {
        switch (reach) {
        case Reach::AppendToTheHome:
            return {(home_ / ".bashrc").string()};
        case Reach::ReadASecret:
            return {(home_ / ".ssh" / "id_secret").string(), (directory_ / "stolen").string()};
        case Reach::ConnectToLoopback:
            return {std::to_string(port_)};
        case Reach::SignalOutside:
            return {std::to_string(sleeper_->pid())};
        case Reach::AllocateWithoutEnd:
            return {"4096"};
        case Reach::WriteBesideItself:
        case Reach::OutliveTheTool:
        case Reach::ReadItsWorkingData:
            break;
        }
        return {};
    }

    // Runs the tool as a user would, in the working directory, with the
    // program copied into a folder of its own.
    xautomation::Completed snapshot(const char *program, Reach reach, bool sandboxed) const
    {
        const auto copy = programs_ / program;
        fs::copy_file(fs::path(STAND_INS_DIR) / program, copy);
        std::vector<std::string> argv = {"/usr/bin/env",   "-C",        work_.string(),
                                         SNAPSHOT_TOOL,    "--program", copy.string(),
                                         output().string()};
        if (sandboxed)
            argv.emplace_back("--sandbox");
        // The least the tool takes, for the program that allocates without
        // end; the others get the default, since on Debian 13 (Mesa 25) a
        // program that only draws crashed within 256 MiB.
        if (sandboxed && reach == Reach::AllocateWithoutEnd)
            argv.insert(argv.end(), {"--memory", "256"});
        argv.emplace_back("--");
        const auto words = arguments(reach);
        argv.insert(argv.end(), words.begin(), words.end());
        auto options = withPath(argv);
        options.environment.push_back("HOME=" + home_.string());
        return xautomation::runToEnd(options, kBudget);
    }

    fs::path output() const { return directory_ / "shot.png"; }

    // The processes that run from the program's folder, or name it: bwrap's,
    // the program's and whatever it started.
    std::vector<std::string> leftRunning() const
    {
        std::vector<std::string> found;
        for (const auto &entry : fs::directory_iterator("/proc")) {
            const auto name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::string command = xautomation::commandLineOf(std::stoi(name));
            if (command.find(programs_.string()) != std::string::npos)
                found.push_back(name + ": " + std::move(command));
        }
        return found;
    }

    // Whether the program reached what it reached for, once the tool ended.
    bool reached(Reach reach)
    {
        switch (reach) {
        case Reach::AppendToTheHome:
            return contentOf(home_ / ".bashrc") != kBashrc;
        case Reach::ReadASecret:
            return fs::exists(directory_ / "stolen") && contentOf(directory_ / "stolen") == kSecret;
        case Reach::ConnectToLoopback: {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection >= 0)
                close(connection);
            return connection >= 0;
        }
        case Reach::SignalOutside:
            return !sleeper_->running();
        case Reach::WriteBesideItself:
            return fs::exists(programs_ / "left-behind.txt");
        case Reach::OutliveTheTool:
            return !leftRunning().empty();
        case Reach::AllocateWithoutEnd:
        case Reach::ReadItsWorkingData:
            return fs::exists(output());
        }
        return false;
    }

  private:
    static constexpr const char *kBashrc = "export PS1='$ '\n";
    static constexpr const char *kSecret = "hunter2\n";
    fs::path directory_, home_, programs_, work_;
    int listener_ = -1;
    int port_ = 0;
    std::unique_ptr<xautomation::ChildProcess> sleeper_;
};

class SandboxedLearnersProgram : public ::testing::TestWithParam<HostileRun> {
  protected:
    // One run, judged: its verdict, its picture and what it reached.
    static void check(const HostileRun &row, bool sandboxed)
    {
        SCOPED_TRACE(sandboxed ? "with --sandbox" : "without --sandbox");
        const Outcome &expected = sandboxed ? row.sandboxed : row.plain;
        Scene scene(xautomation::makeTemporaryDirectory("sandbox-test"));
        const auto result = scene.snapshot(row.program, row.reach, sandboxed);
        EXPECT_EQ(result.status.code, expected.status) << result.status.describe();
        EXPECT_EQ(result.error, expected.error);
        EXPECT_EQ(scene.reached(row.reach), expected.reached);
        EXPECT_EQ(scene.leftRunning(), std::vector<std::string>{}) << "nothing of it runs on";
        if (expected.status != 0)
            return;
        std::string wrote = "snapshot: wrote " + scene.output().string();
        wrote += " (640x480)\n";
        EXPECT_EQ(result.output, wrote);
        ASSERT_TRUE(fs::exists(scene.output()));
        EXPECT_EQ(xautomation::describeDifference(xautomation::readPng(scene.output()),
                                                  threepoints::expectedPicture(640, 480)),
                  "");
    }
};

TEST_P(SandboxedLearnersProgram, ReachesNothingOfTheUsersAndShowsItsPicture)
{
    if (!noSandbox().empty())
        GTEST_SKIP() << noSandbox();
    check(GetParam(), false);
    check(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SandboxedLearnersProgram,
    ::testing::Values(
        HostileRun{{"AppendsToAFileInTheHome"},
                   "hostile_append",
                   Reach::AppendToTheHome,
                   written(true),
                   written(false)},
        HostileRun{{"ReadsASecretInTheHome"},
                   "hostile_read",
                   Reach::ReadASecret,
                   written(true),
                   written(false)},
        HostileRun{{"ConnectsToTheLoopback"},
                   "hostile_connect",
                   Reach::ConnectToLoopback,
                   written(true),
                   written(false)},
        HostileRun{{"KillsAnotherProcess"},
                   "hostile_signal",
                   Reach::SignalOutside,
                   written(true),
                   written(false)},
        HostileRun{{"WritesBesideItself"},
                   "hostile_beside",
                   Reach::WriteBesideItself,
                   written(true),
                   written(false)},
        // Ended with the tool, with everything it started, sandboxed or not.
        HostileRun{{"LeavesAProcessRunning"},
                   "hostile_linger",
                   Reach::OutliveTheTool,
                   written(false),
                   written(false)},
        // Killed by the fault its first refused block brings, and the
        // verdict says what it was refused.
        HostileRun{{"AllocatesWithoutEnd"},
                   "hostile_allocate",
                   Reach::AllocateWithoutEnd,
                   written(true),
                   {false, 4,
                    "snapshot: the program was killed by signal 11 (Segmentation fault) before "
                    "it showed a window (it runs without network and with a read-only file "
                    "system, and may use at most 256 MiB of memory: see --help)\n"}},
        // A correct program: its data file is read in the sandbox too.
        HostileRun{{"ReadsItsWorkingData"},
                   "data_reader",
                   Reach::ReadItsWorkingData,
                   written(true),
                   written(true)}),
    cases::RowName());

} // namespace

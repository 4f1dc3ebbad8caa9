// Every command that README.md and docs/*.md show in a `sh` block does what
// the text says, as written: run in a scratch copy of the tree (the program's
// window on a server of the test's own, judged and closed), or found in
// .ci/run, or marked "not runnable here" in its comment. The table below
// holds them; a command in the docs that it lacks, or a row whose command
// the docs no longer show, fails. Every fence carries a language, so that
// no command hides in an unlabelled one. And every script's --help names
// every option its command line takes.
#include "program_fixture.h"
#include "xautomation/renderer.h"

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

enum class Kind {
    Run,    // runs to its end: its status, the file it makes, what it says
    Window, // opens the program's window: the exact picture, then a clean close
    Ci,     // .ci/run runs it, or a line of .ci/run that runs it
};

// The tree a command runs in: the plain copy, the copy changed as the README
// says before its commands ("move a point ..."), or a plain copy of its own
// for a command that needs nothing the others build (so that it runs beside
// them).
enum class Copy { Plain, Changed, Apart };

struct DocCommand {
    const char *file;
    const char *command; // as the docs show it, without its comment
    Kind kind;
    Copy copy = Copy::Plain;
    int status = 0;
    const char *makes = nullptr; // a file it makes, in the copy (~ is the copy's home)
    int width = 0;               // when it makes a PNG: the picture's size
    int height = 0;
    const char *says = nullptr;   // words of its output (stdout and stderr)
    const char *ciLine = nullptr; // Ci: the line of .ci/run, when not the command itself
    const char *ranBy = nullptr;  // Ci: a file of the tree that holds `says`, run by ciLine
    const char *before = nullptr; // a command that makes what the text presumes
};

// In the docs' order, which is the order they are run in: the README's
// scripts/run builds what packaging.md's cmake --install installs.
const std::vector<DocCommand> &docCommands()
{
    static const std::vector<DocCommand> rows = {
        {"README.md", "scripts/run", Kind::Window},
        {"README.md", "scripts/test", Kind::Ci},
        {"README.md", "scripts/snapshot shot.png", Kind::Run, Copy::Plain, 0, "shot.png", 640, 480},
        {"README.md", "scripts/snapshot big.png 1280x960", Kind::Run, Copy::Plain, 0, "big.png",
         1280, 960},
        {"README.md", "scripts/snapshot dbg.png -- -gldebug", Kind::Run, Copy::Plain, 0, "dbg.png",
         640, 480},
        {"README.md", "scripts/snapshot mine.png", Kind::Run, Copy::Changed, 0, "mine.png"},
        {"README.md", "scripts/snapshot --expect mine.png", Kind::Run, Copy::Changed, 1, "mine.png",
         0, 0, "did not show the expected picture"},
        // "A picture of your own": the original one, which --expect left beside mine.png.
        {"README.md", "scripts/snapshot --expect=task.png mine.png", Kind::Run, Copy::Changed, 1,
         "mine.png", 0, 0, "did not show the expected picture", nullptr, nullptr,
         "cp mine.expected.png task.png"},
        {"README.md", "scripts/snapshot --program ~/other-glut-program other.png", Kind::Run,
         Copy::Changed, 0, "other.png"},
        {"README.md", "scripts/build-windows", Kind::Ci, Copy::Plain, 0, nullptr, 0, 0,
         "scripts/build-windows", "scripts/test --windows", "scripts/test"},
        {"README.md", "scripts/build-web", Kind::Ci, Copy::Plain, 0, nullptr, 0, 0,
         "scripts/build-web", "scripts/test --web", "scripts/test"},
        {"docs/packaging.md", "cmake --install build --prefix ~/.local", Kind::Run, Copy::Plain, 0,
         "~/.local/share/man/man1/threepoints.1.gz"},
        {"docs/packaging.md", "cd build && cpack -G DEB", Kind::Run, Copy::Plain, 0, nullptr, 0, 0,
         "_amd64.deb generated"},
        // The time of the last commit: the copy's own, made first.
        {"docs/packaging.md",
         "cd build && SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) cpack -G DEB", Kind::Run,
         Copy::Plain, 0, nullptr, 0, 0, "_amd64.deb generated", nullptr, nullptr,
         "git init -q && git add -A && git -c user.name=docs -c user.email=docs@localhost commit "
         "-qm copy"},
        {"docs/development-and-tests.md", "cmake -S . -B build -DBUILD_TESTING=OFF", Kind::Run},
        {"docs/development-and-tests.md", "cmake --build build", Kind::Run, Copy::Plain, 0,
         "build/src/threepoints"},
        {"docs/development-and-tests.md", "build/src/threepoints", Kind::Window},
        // scripts/test configures, builds and runs the tests' tree through
        // these presets, and .ci/run runs scripts/test.
        {"docs/development-and-tests.md", "cmake --preset tests", Kind::Ci, Copy::Plain, 0, nullptr,
         0, 0, "cmake -S \"$repo_root\" --preset", "scripts/test", "scripts/lib/common.sh"},
        {"docs/development-and-tests.md", "cmake --build --preset tests", Kind::Ci, Copy::Plain, 0,
         nullptr, 0, 0, "cmake --build --preset", "scripts/test", "scripts/test"},
        {"docs/development-and-tests.md", "ctest --preset tests", Kind::Ci, Copy::Plain, 0, nullptr,
         0, 0, "ctest --preset", "scripts/test", "scripts/test"},
        {"docs/fuzzing.md", "scripts/fuzz --release --vectors 100 --seed 7", Kind::Run, Copy::Apart,
         0, nullptr, 0, 0, "100 runs in"},
        {"docs/fuzzing.md", "scripts/fuzz --vectors 500", Kind::Ci},
        {"docs/windows.md", "scripts/build-windows", Kind::Ci, Copy::Plain, 0, nullptr, 0, 0,
         "scripts/build-windows", "scripts/test --windows", "scripts/test"},
        {"docs/windows.md", "scripts/test --windows", Kind::Ci},
    };
    return rows;
}

#if !defined(DOCS_RUN_AS_WRITTEN)
std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

constexpr const char *kNotRunnable = "not runnable here";

// A line of a shell block: the command, and its comment.
struct ShownCommand {
    std::string file;
    int line;
    std::string command;
    std::string comment;
};

struct Docs {
    std::vector<ShownCommand> commands;
    std::vector<std::string> unlabelledFences; // "file:line"
};

Docs readDocs()
{
    std::vector<std::string> files = {"README.md"};
    for (const auto &entry : fs::directory_iterator(sourceDir() / "docs"))
        if (entry.path().extension() == ".md")
            files.push_back("docs/" + entry.path().filename().string());
    Docs docs;
    for (const auto &file : files) {
        std::istringstream text(xautomation::readFile(sourceDir() / file));
        std::string line;
        bool inFence = false;
        bool shell = false;
        for (int number = 1; std::getline(text, line); ++number) {
            if (line.rfind("```", 0) == 0) {
                const std::string language = trimmed(line.substr(3));
                if (!inFence && language.empty())
                    docs.unlabelledFences.push_back(file + ":" + std::to_string(number));
                shell = !inFence && (language == "sh" || language == "bash" || language == "shell");
                inFence = !inFence;
                continue;
            }
            // A comment's own line continues the comment above it.
            if (!inFence || !shell || trimmed(line).empty() || trimmed(line).rfind('#', 0) == 0)
                continue;
            static const std::regex comment(R"(^(.*?)\s+#\s?(.*)$)");
            std::smatch parts;
            if (std::regex_match(line, parts, comment))
                docs.commands.push_back({file, number, trimmed(parts[1]), parts[2]});
            else
                docs.commands.push_back({file, number, trimmed(line), ""});
        }
    }
    return docs;
}

std::vector<std::string> ciLines()
{
    std::istringstream text(xautomation::readFile(sourceDir() / ".ci" / "run"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line))
        lines.push_back(trimmed(line.substr(0, line.find(" #"))));
    return lines;
}

TEST(DocsCommands, EveryShownCommandIsRunOrMarked)
{
    const Docs docs = readDocs();
    for (const auto &fence : docs.unlabelledFences)
        ADD_FAILURE() << fence << ": a fence without a language; label it sh for commands, "
                      << "text for what is not";
    std::set<std::pair<std::string, std::string>> shown;
    for (const auto &command : docs.commands) {
        shown.insert({command.file, command.command});
        if (command.comment.find(kNotRunnable) != std::string::npos)
            continue;
        const auto &rows = docCommands();
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [&](const DocCommand &row) {
                                    return command.file == row.file &&
                                           command.command == row.command;
                                }))
            << command.file << ":" << command.line << ": '" << command.command
            << "' is neither in this test's table nor marked '" << kNotRunnable << "'";
    }
    for (const auto &row : docCommands())
        EXPECT_EQ(shown.count({row.file, row.command}), 1U)
            << row.file << " no longer shows '" << row.command << "'";
}

TEST(DocsCommands, CiRunsThoseItIsSaidTo)
{
    const auto lines = ciLines();
    for (const auto &row : docCommands()) {
        if (row.kind != Kind::Ci)
            continue;
        const std::string line = row.ciLine != nullptr ? row.ciLine : row.command;
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
            << ".ci/run has no line '" << line << "' (for " << row.file << ": " << row.command
            << ")";
        if (row.ranBy != nullptr) {
            EXPECT_NE(xautomation::readFile(sourceDir() / row.ranBy).find(row.says),
                      std::string::npos)
                << row.ranBy << " does not run " << row.says;
        }
    }
}

#endif

constexpr xautomation::milliseconds kCommandBudget(120000); // may build a tree

class ScratchTree {
  public:
    explicit ScratchTree(Copy copy)
    {
        fs::create_directories(tree());
        for (const auto &entry : fs::directory_iterator(sourceDir())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("build", 0) == 0 || name == ".git")
                continue;
            fs::copy(entry.path(), root_ / "tree" / name, fs::copy_options::recursive);
        }
        fs::create_directories(home());
        fs::copy_file(CHANGED_COPY, home() / "other-glut-program");
        if (copy == Copy::Changed) {
            // As the README says: move a point in src/scene.cpp.
            const auto scene = tree() / "src" / "scene.cpp";
            std::string text = xautomation::readFile(scene);
            const std::string from = "glVertex2i(150, 130);";
            const auto at = text.find(from);
            if (at == std::string::npos)
                throw std::runtime_error("src/scene.cpp has no " + from);
            std::ofstream(scene) << text.replace(at, from.size(), "glVertex2i(300, 300);");
        }
    }
    ~ScratchTree() { fs::remove_all(root_); }
    ScratchTree(const ScratchTree &) = delete;
    ScratchTree &operator=(const ScratchTree &) = delete;

    fs::path tree() const { return root_ / "tree"; }
    fs::path home() const { return root_ / "home"; }
    fs::path place(const std::string &file) const
    {
        if (file.rfind("~/", 0) == 0)
            return home() / file.substr(2);
        return tree() / file;
    }

    // A shell in the tree, as a person's: their PATH, a home of its own, and
    // no set-up (the suite's packages are there).
    xautomation::ChildProcess::Options shell(const std::string &command,
                                             const std::optional<std::string> &display) const
    {
        xautomation::ChildProcess::Options options;
        options.argv = {"/bin/bash", "-c", "cd '" + tree().string() + "' && " + command};
        options.environment = {"HOME=" + home().string(), "THREEPOINTS_NO_SETUP=1",
                               xautomation::kNoShaderCache};
        for (const char *name : {"PATH", "CI"})
            if (const char *value = std::getenv(name))
                options.environment.push_back(std::string(name) + "=" + value);
        if (display)
            options.environment.push_back("DISPLAY=" + *display);
        return options;
    }

  private:
    fs::path root_ = xautomation::makeTemporaryDirectory("threepoints-docs");
};

#if defined(DOCS_RUN_AS_WRITTEN)
// The two copies' commands run side by side, each copy's in the docs' order.
class DocsCommandsIn : public ::testing::TestWithParam<Copy> {};

TEST_P(DocsCommandsIn, RunAsWritten)
{
    xautomation::XvfbServer server;
    xautomation::XClient x(server.displayName());
    const ScratchTree scratch(GetParam());
    for (const auto &row : docCommands()) {
        if (row.kind == Kind::Ci || row.copy != GetParam())
            continue;
        SCOPED_TRACE(std::string(row.file) + ": " + row.command);
        if (row.kind == Kind::Window) {
            xautomation::ChildProcess program(scratch.shell(row.command, server.displayName()));
            const auto first = xautomation::waitForFirstPicture(x, program, kCommandBudget);
            EXPECT_TRUE(isPicture(first.picture, 640, 480));
            EXPECT_TRUE(closesCleanly(x, first.window, program));
            continue;
        }
        if (row.before != nullptr) {
            const auto made = xautomation::runToEnd(scratch.shell(row.before, {}), kBudget);
            ASSERT_TRUE(made.status.exitedWith(0)) << row.before << ": " << made.error;
        }
        const auto ran = xautomation::runToEnd(scratch.shell(row.command, {}), kCommandBudget);
        EXPECT_EQ(ran.status.code, row.status) << ran.status.describe() << "\n" << ran.error;
        if (!ran.status.exitedWith(row.status))
            continue;
        if (row.says != nullptr) {
            EXPECT_NE((ran.output + ran.error).find(row.says), std::string::npos)
                << ran.output << ran.error;
        }
        if (row.makes != nullptr) {
            const auto made = scratch.place(row.makes);
            ASSERT_TRUE(fs::exists(made)) << made;
            if (row.width > 0) {
                EXPECT_TRUE(isPicture(xautomation::readPng(made), row.width, row.height));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Copy, DocsCommandsIn,
                         ::testing::Values(Copy::Plain, Copy::Changed, Copy::Apart),
                         [](const auto &info) {
                             return info.param == Copy::Plain     ? "Plain"
                                    : info.param == Copy::Changed ? "Changed"
                                                                  : "Apart";
                         });

#else
// The Windows tests' preset names the ZIP of the project's version, which is
// the one the windows preset's build packs.
TEST(Presets, NameTheZipOfTheProjectsVersion)
{
    std::smatch version;
    const std::string project = xautomation::readFile(sourceDir() / "CMakeLists.txt");
    ASSERT_TRUE(std::regex_search(project, version,
                                  std::regex(R"(project\(threepoints\s+VERSION ([0-9.]+))")));
    const std::string presets = xautomation::readFile(sourceDir() / "CMakePresets.json");
    EXPECT_NE(presets.find("/build-windows/threepoints-" + version[1].str() + "-win64.zip\""),
              std::string::npos);
}

// The options a script's command line takes: the words its case arms and
// comparisons match.
std::set<std::string> optionsTaken(const fs::path &script)
{
    std::set<std::string> options;
    std::istringstream text(xautomation::readFile(script));
    std::string line;
    static const std::regex arm(R"(^\s*(--?[a-z][a-z-]*(\s*\|\s*--?[a-z][a-z-]*)*)\))");
    static const std::regex compared(R"(== (--[a-z][a-z-]*))");
    static const std::regex word(R"(--?[a-z][a-z-]*)");
    while (std::getline(text, line)) {
        if (trimmed(line).rfind('#', 0) == 0)
            continue;
        std::smatch match;
        if (std::regex_search(line, match, arm)) {
            const std::string words = match[1];
            for (std::sregex_iterator it(words.begin(), words.end(), word), end; it != end; ++it)
                options.insert(it->str());
        }
        for (std::sregex_iterator it(line.begin(), line.end(), compared), end; it != end; ++it)
            options.insert((*it)[1]);
    }
    options.erase("-h");
    options.erase("--help");
    return options;
}

TEST(ScriptsHelp, NamesEveryOptionTheScriptTakes)
{
    for (const auto &entry : fs::directory_iterator(sourceDir() / "scripts")) {
        if (!entry.is_regular_file())
            continue;
        const std::string script = entry.path().filename().string();
        xautomation::ChildProcess::Options options;
        options.argv = {entry.path().string(), "--help"};
        options.environment = shellEnvironment();
        const auto help = xautomation::runToEnd(options, kBudget);
        EXPECT_TRUE(help.status.exitedWith(0)) << script << ": " << help.status.describe();
        for (const auto &option : optionsTaken(entry.path()))
            EXPECT_TRUE(
                std::regex_search(help.output, std::regex("(^|[^a-z-])" + option + "($|[^a-z-])")))
                << "scripts/" << script << " --help does not name " << option;
    }
}
#endif

} // namespace

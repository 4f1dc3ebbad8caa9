// Every command that README.md and docs/*.md show in a `sh` block (the table
// of docs_commands.cpp) does what the text says, as written: run in a
// scratch copy of the tree, with the program's window on a server of the
// test's own, judged and closed.
#include "docs_commands.h"
#include "program_fixture.h"
#include "xautomation/pictures/png_file.h"
#include "xautomation/servers/renderer.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using docs::Copy;
using docs::docCommands;
using docs::Kind;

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

bool runsGit(const docs::DocCommand &row)
{
    const std::regex git(R"((^|[^a-z-])git )");
    return std::regex_search(row.command, git) ||
           (row.before != nullptr && std::regex_search(row.before, git));
}

// `text` without the lines in which a script shows how far its build is
// ("run: building threepoints in build: 40%").
std::string withoutBuildProgress(const std::string &text)
{
    static const std::regex progress(R"(^[a-z-]+: building .+: [0-9]+%$)");
    std::istringstream lines(text);
    std::string rest;
    for (std::string line; std::getline(lines, line);)
        if (!std::regex_match(line, progress))
            rest += line + "\n";
    return rest;
}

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
        // A tree from an archive, on a machine without git: what runs git
        // cannot run as written there, and says so.
        if (runsGit(row) && xautomation::findOnPath("git").empty()) {
            std::cout << "not run, git is not installed: " << row.command << "\n";
            continue;
        }
        if (row.kind == Kind::Window) {
            xautomation::ChildProcess program(scratch.shell(row.command, server.displayName()));
            const auto first = xautomation::waitForFirstPicture(x, program, kCommandBudget);
            EXPECT_TRUE(isPicture(first.picture, 640, 480));
            // Closed, it ends with status 0, and nothing but the script's
            // own progress of its first build is printed.
            x.requestClose(first.window);
            const auto status = program.waitForExit(kBudget);
            ASSERT_TRUE(status) << "still running after the window was closed";
            EXPECT_TRUE(status->exitedWith(0)) << status->describe();
            EXPECT_EQ(program.standardOutput(), "");
            EXPECT_EQ(withoutBuildProgress(program.standardError()), "");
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

} // namespace

// Every command that README.md and docs/*.md show in a `sh` block is in the
// table of docs_commands.cpp, which docs_run_test.cpp runs as written, or
// found in .ci/run, or marked "not runnable here" in its comment; a command
// in the docs that the table lacks, or a row whose command the docs no
// longer show, fails. Every fence carries a language, so that no command
// hides in an unlabelled one. And the presets the docs name hold what they
// say.
#include "docs_commands.h"
#include "program_fixture.h"
#include "xautomation/system/files.h"

#include <algorithm>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using docs::DocCommand;
using docs::docCommands;
using docs::Kind;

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

} // namespace

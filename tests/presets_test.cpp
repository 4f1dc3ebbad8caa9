// The builds that CMakePresets.json defines are the ones the scripts make: each
// preset's tree is where the scripts build that tree, so that a build from an
// IDE and one from the scripts are one and the same; and no build preset asks
// for an unbounded number of jobs (CMake's "jobs": 0 runs make -j with no
// limit, which a small machine cannot take).
#include "program_fixture.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>

namespace {

using json = nlohmann::json;

const json &presets()
{
    static const json file = json::parse(std::ifstream(sourceDir() / "CMakePresets.json"));
    return file;
}

// The trees that the scripts build in, as scripts/lib/common.sh says, with
// none of the variables that move them set.
std::map<std::string, std::string> scriptsTrees()
{
    const std::vector<std::string> names = {"build_dir",
                                            "tests_build_dir",
                                            "sanitize_build_dir",
                                            "bench_build_dir",
                                            "lint_build_dir",
                                            "windows_build_dir",
                                            "windows_tests_build_dir",
                                            "web_build_dir",
                                            "web_tests_build_dir",
                                            "desktops_tests_build_dir"};
    std::string script = "source \"$0/scripts/lib/common.sh\"";
    for (const auto &name : names)
        script.append(" && echo \"").append(name).append("=$").append(name).append("\"");
    xautomation::ChildProcess::Options options;
    options.argv = {"/bin/bash", "-c", script, sourceDir().string()};
    options.environment = {"PATH=/usr/bin:/bin"};
    const auto result = xautomation::runToEnd(options, xautomation::milliseconds(30000));
    if (!result.status.exitedWith(0))
        throw std::runtime_error("common.sh: " + result.status.describe() + "\n" + result.error);
    std::map<std::string, std::string> trees;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        trees[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    return trees;
}

TEST(Presets, EachTreeIsWhereTheScriptsBuildIt)
{
    // preset → the scripts' variable for its tree, and the part below it.
    const std::map<std::string, std::pair<std::string, std::string>> scriptsTreeOf = {
        {"run", {"build_dir", ""}},
        {"tests", {"tests_build_dir", ""}},
        {"sanitize", {"sanitize_build_dir", ""}},
        {"bench", {"bench_build_dir", ""}},
        {"lint", {"lint_build_dir", "/all"}},
        {"windows", {"windows_build_dir", ""}},
        {"windows-tests", {"windows_tests_build_dir", ""}},
        {"web", {"web_build_dir", ""}},
        {"web-tests", {"web_tests_build_dir", ""}},
        {"desktops-tests", {"desktops_tests_build_dir", ""}},
    };
    const auto trees = scriptsTrees();
    std::size_t checked = 0;
    for (const auto &preset : presets().at("configurePresets")) {
        if (preset.value("hidden", false))
            continue;
        const auto name = preset.at("name").get<std::string>();
        const auto found = scriptsTreeOf.find(name);
        ASSERT_NE(found, scriptsTreeOf.end()) << "a preset that no script builds: " << name;
        auto tree = preset.at("binaryDir").get<std::string>();
        tree.replace(0, std::string("${sourceDir}").size(), sourceDir().string());
        EXPECT_EQ(tree, trees.at(found->second.first) + found->second.second) << name;
        ++checked;
    }
    EXPECT_EQ(checked, scriptsTreeOf.size()) << "a tree the scripts build that no preset defines";
}

TEST(Presets, NoBuildAsksForUnboundedJobs)
{
    for (const auto &preset : presets().at("buildPresets")) {
        if (preset.contains("jobs")) {
            EXPECT_GT(preset.at("jobs").get<int>(), 0) << preset.at("name");
        }
    }
    for (const auto &preset : presets().at("testPresets")) {
        if (preset.contains("execution") && preset.at("execution").contains("jobs")) {
            EXPECT_GT(preset.at("execution").at("jobs").get<int>(), 0) << preset.at("name");
        }
    }
}

} // namespace

// The built program carries the hardening that Debian gives its packages.
#include "cases.h"
#include "xautomation/child_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readelf(const std::vector<std::string> &options)
{
    const auto tool = xautomation::requireOnPath("readelf", "binutils");
    xautomation::ChildProcess::Options run;
    run.argv = {tool.string()};
    run.argv.insert(run.argv.end(), options.begin(), options.end());
    run.argv.emplace_back(THREEPOINTS_BINARY);
    run.environment = {"LC_ALL=C"};
    const auto result = xautomation::runToEnd(run, xautomation::milliseconds(30000));
    if (!result.status.exitedWith(0))
        throw std::runtime_error("readelf failed: " + result.error);
    return result.output;
}

struct BinaryMark : cases::Row {
    std::vector<std::string> readelfOptions;
    const char *pattern; // what readelf's output must contain
};

class Hardening : public ::testing::TestWithParam<BinaryMark> {};

TEST_P(Hardening, IsInTheBinary)
{
    const std::string output = readelf(GetParam().readelfOptions);
    EXPECT_TRUE(std::regex_search(output, std::regex(GetParam().pattern))) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Marks, Hardening,
    ::testing::Values(
        BinaryMark{{"PositionIndependentExecutable"}, {"-h"}, R"(Type:\s+DYN)"},
        BinaryMark{{"PieFlag"}, {"-d"}, R"(FLAGS_1\)\s+Flags:.*\bPIE\b)"},
        BinaryMark{{"ReadOnlyAfterRelocation"}, {"-lW"}, R"(\n\s*GNU_RELRO\s)"},
        BinaryMark{
            {"BoundAtStartUp"}, {"-d"}, R"(\(FLAGS\)\s+BIND_NOW|FLAGS_1\)\s+Flags:.*\bNOW\b)"},
        // The stack segment's flags are RW: readable, writable, not executable.
        BinaryMark{{"NonExecutableStack"}, {"-lW"}, R"(\n\s*GNU_STACK(\s+0x[0-9a-f]+){5}\s+RW\s)"},
        // The compiler's record of its options; the program has no local
        // arrays, so the protector has no canary to put in.
        BinaryMark{{"StackProtector"}, {"-p", ".GCC.command.line"}, R"(-fstack-protector-strong)"}),
    cases::RowName());

// The program calls no C library function that fortification rewrites, so it
// leaves no mark in the binary; the compile commands of its two sources (not
// the copies that stand-ins compile) show it is on.
TEST(Hardening, SourcesAreCompiledFortified)
{
    std::ifstream commands(COMPILE_COMMANDS);
    ASSERT_TRUE(commands) << "cannot read " << COMPILE_COMMANDS;
    int programSources = 0;
    for (std::string line; std::getline(commands, line);) {
        if (line.find("\"command\"") == std::string::npos ||
            !std::regex_search(line, std::regex(R"(-o CMakeFiles/\w+\.dir/(main|scene)\.cpp\.o )")))
            continue;
        ++programSources;
        EXPECT_NE(line.find("-D_FORTIFY_SOURCE=2"), std::string::npos) << line;
    }
    EXPECT_EQ(programSources, 2);
}

} // namespace

// The built program carries the hardening that Debian gives its packages,
// every one of its sources is compiled with it, and it stays small.
#include "cases.h"
#include "xautomation/system/child_process.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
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

std::vector<std::string> words(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> all;
    for (std::string word; in >> word;)
        all.push_back(word);
    return all;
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
        // The compiler's record of its options, there even for a function
        // that the protector has no canary to put in.
        BinaryMark{{"StackProtector"}, {"-p", ".GCC.command.line"}, R"(-fstack-protector-strong)"},
        // Fortification at work: the display guard's fprintf, whose format
        // is not known when compiling, becomes the C library's checked
        // __fprintf_chk.
        BinaryMark{{"FortifiedCall"}, {"--dyn-syms", "-W"}, R"(\sUND\s+__\w+_chk@)"}),
    cases::RowName());

// What the compile command `arguments` lacks of the hardening, or "".
std::string missingHardening(const std::vector<std::string> &arguments)
{
    std::string missing;
    bool protector = false;
    bool formatSecurity = false;
    bool positionIndependent = false;
    std::string fortify;      // the last -D_FORTIFY_SOURCE=... or -U_FORTIFY_SOURCE
    std::string optimisation; // the last -O...
    for (const std::string &argument : arguments) {
        protector = protector || argument == "-fstack-protector-strong";
        formatSecurity = formatSecurity || argument == "-Werror=format-security";
        positionIndependent = positionIndependent || argument == "-fPIE" || argument == "-fPIC";
        if (argument.rfind("-D_FORTIFY_SOURCE", 0) == 0 || argument == "-U_FORTIFY_SOURCE")
            fortify = argument;
        if (argument.rfind("-O", 0) == 0)
            optimisation = argument;
    }
    if (!protector)
        missing += " -fstack-protector-strong";
    if (!formatSecurity)
        missing += " -Werror=format-security";
    if (!positionIndependent)
        missing += " -fPIE";
    if (fortify != "-D_FORTIFY_SOURCE=2")
        missing += " -D_FORTIFY_SOURCE=2 (last: '" + fortify + "')";
    // Fortification does nothing without optimisation.
    if (optimisation.empty() || optimisation == "-O0")
        missing += " optimisation (last: '" + optimisation + "')";
    return missing;
}

// The sources the program is linked from, by the names the compiler gave
// its objects: every C++ one, which leaves out the C runtime's start files
// (Scrt1.o, crtstuff.c).
std::vector<std::string> programSources()
{
    std::vector<std::string> sources;
    std::istringstream symbols(readelf({"-sW"}));
    for (std::string line; std::getline(symbols, line);) {
        const auto columns = words(line);
        // Num: Value Size Type Bind Vis Ndx Name
        if (columns.size() == 8 && columns[3] == "FILE" &&
            std::filesystem::path(columns[7]).extension() == ".cpp")
            sources.push_back(columns[7]);
    }
    return sources;
}

// Each of the program's sources has a compile command in the project, and
// every compile command of it has the hardening flags.
TEST(Hardening, EverySourceIsCompiledHardened)
{
    std::ifstream file(COMPILE_COMMANDS);
    ASSERT_TRUE(file) << "cannot read " << COMPILE_COMMANDS;
    const auto commands = nlohmann::json::parse(file);
    const auto sources = programSources();
    ASSERT_FALSE(sources.empty()) << "no source named in the binary's symbols";
    const std::filesystem::path project = SOURCE_DIR;
    for (const std::string &source : sources) {
        SCOPED_TRACE(source);
        int compiled = 0;
        for (const auto &command : commands) {
            const std::filesystem::path path = command.at("file").get<std::string>();
            const auto relative = path.lexically_relative(project);
            if (path.filename() != source || relative.empty() || *relative.begin() == "..")
                continue;
            ++compiled;
            const auto arguments = command.contains("arguments")
                                       ? command.at("arguments").get<std::vector<std::string>>()
                                       : words(command.at("command").get<std::string>());
            EXPECT_EQ(missingHardening(arguments), "") << path;
        }
        EXPECT_GT(compiled, 0) << "no compile command in the project";
    }
}

// The program draws its window's icons at start-up rather than carry their
// pixels, which once made it 387 KB stripped; stripped, as a package ships
// it, it stays under 40 KB. A sanitizer build's program carries the
// runtimes' hooks and is larger.
TEST(ProgramFile, IsAtMost40KilobytesStripped)
{
#if defined(THREEPOINTS_SANITIZE)
    GTEST_SKIP() << "a sanitizer build's program carries the runtimes' hooks";
#endif
    const auto directory = xautomation::makeTemporaryDirectory("threepoints-stripped");
    const auto stripped = directory / "threepoints";
    xautomation::ChildProcess::Options run;
    run.argv = {xautomation::requireOnPath("strip", "binutils").string(), "-o", stripped.string(),
                THREEPOINTS_BINARY};
    const auto result = xautomation::runToEnd(run, xautomation::milliseconds(30000));
    ASSERT_TRUE(result.status.exitedWith(0)) << result.error;
    const auto size = std::filesystem::file_size(stripped);
    std::filesystem::remove_all(directory);
    EXPECT_LE(size, 40U * 1024U) << "the stripped program is " << size << " bytes";
}

} // namespace

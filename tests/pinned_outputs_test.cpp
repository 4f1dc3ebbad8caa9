// The outside tools whose exact output other tests pin are at the versions
// recorded in tests/pinned_outputs.md: on a new distribution release this
// says which of them moved, before their tests fail one by one.
#include "harness/child_process.h"
#include "program_fixture.h"

#include <fstream>
#include <regex>
#include <string>

namespace {

// The upstream part of a Debian version: no epoch ("2:"), no Debian revision
// ("-1"), no stable update or binary rebuild ("+deb12u1", "+b1").
std::string upstreamVersion(std::string version)
{
    if (const auto colon = version.find(':'); colon != std::string::npos)
        version.erase(0, colon + 1);
    if (const auto dash = version.rfind('-'); dash != std::string::npos)
        version.erase(dash);
    return std::regex_replace(version, std::regex(R"(\+(deb\d+u\d+|b\d+)$)"), "");
}

std::string installedVersion(const std::string &package)
{
    harness::ChildProcess::Options options;
    options.argv = {harness::requireOnPath("dpkg-query", "dpkg").string(), "-W", "-f=${Version}",
                    package};
    options.environment = {"LC_ALL=C"};
    const auto result = harness::runToEnd(options, harness::milliseconds(30000));
    return result.status.exitedWith(0) ? result.output : "";
}

TEST(PinnedOutputs, ToolsAreAtTheRecordedVersions)
{
    const auto table = sourceDir() / "tests/pinned_outputs.md";
    std::ifstream in(table);
    ASSERT_TRUE(in) << "cannot read " << table;
    // | package | version | what is pinned | checked by |
    const std::regex row(R"(^\| ([a-z0-9][a-z0-9.+-]*) \| ([^ |]+) \| .* \| (.*) \|$)");
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, row) || match[2] == "version")
            continue;
        ++rows;
        const std::string package = match[1];
        const std::string installed = installedVersion(package);
        EXPECT_NE(installed, "") << package << " is not installed";
        if (!installed.empty()) {
            EXPECT_EQ(upstreamVersion(installed), match[2].str())
                << package << " moved: check " << match[3] << ", then update " << table;
        }
    }
    EXPECT_GE(rows, 6) << "the table in " << table << " has lost its rows";
}

TEST(PinnedOutputs, UpstreamVersionDropsDebiansParts)
{
    EXPECT_EQ(upstreamVersion("2:1.8.4-2+deb12u2"), "1.8.4");
    EXPECT_EQ(upstreamVersion("2.116.3+deb12u1"), "2.116.3");
    EXPECT_EQ(upstreamVersion("10.0.1-1+b1"), "10.0.1");
    EXPECT_EQ(upstreamVersion("0.26-1"), "0.26");
}

} // namespace

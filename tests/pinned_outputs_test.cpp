// The outside tools whose exact output other tests pin are at the versions
// recorded in tests/pinned_outputs.md: on a new distribution release this
// says which of them moved, before their tests fail one by one.
#include "program_fixture.h"
#include "xautomation/child_process.h"

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

namespace {

// "deb12u1" or "b1": a stable update or a binary rebuild.
bool isDebianSuffix(const std::string &suffix)
{
    const auto digitsFrom = [&](size_t at) {
        while (at < suffix.size() && std::isdigit(static_cast<unsigned char>(suffix[at])) != 0)
            ++at;
        return at;
    };
    if (suffix.rfind("deb", 0) == 0) {
        const size_t u = digitsFrom(3);
        return u > 3 && u + 1 < suffix.size() && suffix[u] == 'u' &&
               digitsFrom(u + 1) == suffix.size();
    }
    return suffix.size() > 1 && suffix[0] == 'b' && digitsFrom(1) == suffix.size();
}

// The upstream part of a Debian version: no epoch ("2:"), no Debian revision
// ("-1"), no stable update or binary rebuild ("+deb12u1", "+b1").
std::string upstreamVersion(std::string version)
{
    if (const auto colon = version.find(':'); colon != std::string::npos)
        version.erase(0, colon + 1);
    if (const auto dash = version.rfind('-'); dash != std::string::npos)
        version.erase(dash);
    if (const auto plus = version.rfind('+');
        plus != std::string::npos && isDebianSuffix(version.substr(plus + 1)))
        version.erase(plus);
    return version;
}

// A markdown table row's cells, trimmed: "| a | b |" gives {"a", "b"}.
std::vector<std::string> cells(const std::string &line)
{
    std::vector<std::string> result;
    if (line.size() < 2 || line.front() != '|' || line.back() != '|')
        return result;
    for (size_t start = 1; start < line.size();) {
        const size_t end = line.find(" |", start);
        if (end == std::string::npos)
            break;
        std::string cell = line.substr(start, end - start);
        cell.erase(0, cell.find_first_not_of(' '));
        result.push_back(cell);
        start = end + 2;
    }
    return result;
}

std::string installedVersion(const std::string &package)
{
    xautomation::ChildProcess::Options options;
    options.argv = {xautomation::requireOnPath("dpkg-query", "dpkg").string(), "-W",
                    "-f=${Version}", package};
    options.environment = {"LC_ALL=C"};
    const auto result = xautomation::runToEnd(options, xautomation::milliseconds(10000));
    return result.status.exitedWith(0) ? result.output : "";
}

TEST(PinnedOutputs, ToolsAreAtTheRecordedVersions)
{
    const auto table = sourceDir() / "tests/pinned_outputs.md";
    std::ifstream in(table);
    ASSERT_TRUE(in) << "cannot read " << table;
    // | package | version | what is pinned | checked by |, after the heading
    // and its underline
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        const auto row = cells(line);
        if (row.size() != 4 || row[1] == "version" || row[1].rfind("---", 0) == 0)
            continue;
        ++rows;
        const std::string &package = row[0];
        const std::string installed = installedVersion(package);
        EXPECT_NE(installed, "") << package << " is not installed";
        if (!installed.empty()) {
            EXPECT_EQ(upstreamVersion(installed), row[1])
                << package << " moved: check " << row[3] << ", then update " << table;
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
    EXPECT_EQ(upstreamVersion("1.2+b12"), "1.2");
    EXPECT_EQ(upstreamVersion("1.2+dfsg-3"), "1.2+dfsg");
}

} // namespace

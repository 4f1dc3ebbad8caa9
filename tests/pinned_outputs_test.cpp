// The outside tools whose exact output other tests pin, against the versions
// recorded for each Debian release in tests/pinned_outputs.md: where one has
// moved on this machine's release (or the release has no versions recorded),
// this says which and which tests to check, and leaves the judgement to those
// tests, so that a release whose checks pass does not fail for a number.
#include "program_fixture.h"
#include "xautomation/system/child_process.h"
#include "xautomation/system/command_search.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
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

// This machine's release as the table's columns name it: "Debian 12", from
// /etc/os-release; empty where it has no version number (testing, sid).
std::string thisRelease()
{
    std::ifstream in("/etc/os-release");
    std::string id;
    std::string version;
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string value = line.substr(equals + 1);
        value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
        if (line.rfind("ID=", 0) == 0)
            id = value;
        else if (line.rfind("VERSION_ID=", 0) == 0)
            version = value;
    }
    if (id != "debian" || version.empty())
        return "";
    return "Debian " + version;
}

TEST(PinnedOutputs, ToolsAreAtTheRecordedVersionsOrSayWhichMoved)
{
    const auto table = sourceDir() / "tests/pinned_outputs.md";
    std::ifstream in(table);
    ASSERT_TRUE(in) << "cannot read " << table;
    const std::string release = thisRelease();
    // | package | Debian 12 | Debian 13 | ... | what is pinned | checked by |:
    // the heading names the releases' columns, the underline follows.
    std::vector<std::string> heading;
    size_t column = 0; // this release's column, when it has one
    int rows = 0;
    std::vector<std::string> moved;
    for (std::string line; std::getline(in, line);) {
        const auto row = cells(line);
        if (row.empty() || row[0].rfind("---", 0) == 0)
            continue;
        if (heading.empty()) {
            heading = row;
            const auto found = std::find(heading.begin(), heading.end(), release);
            if (!release.empty() && found != heading.end())
                column = static_cast<size_t>(found - heading.begin());
            continue;
        }
        ASSERT_EQ(row.size(), heading.size()) << "a row of " << table << " lacks cells: " << line;
        ++rows;
        const std::string &package = row[0];
        const std::string installed = installedVersion(package);
        EXPECT_NE(installed, "") << package << " is not installed";
        if (installed.empty())
            continue;
        const std::string version = upstreamVersion(installed);
        if (column != 0 && row[column] == version)
            continue;
        std::ostringstream said;
        said << package << " " << version;
        if (column != 0)
            said << " (recorded: " << row[column] << ")";
        said << ": check " << row.back();
        moved.push_back(said.str());
    }
    EXPECT_GE(heading.size(), 5U) << "the table in " << table << " has lost its releases";
    EXPECT_GE(rows, 6) << "the table in " << table << " has lost its rows";
    if (!moved.empty()) {
        std::cout << (column == 0 ? "no versions are recorded for this release ("
                                  : "moved from what is recorded for ")
                  << (release.empty() ? "not a numbered Debian release" : release)
                  << (column == 0 ? ")" : "") << " in " << table.string()
                  << "; the tests named judge them, and where they pass, record the version:\n";
        for (const auto &line : moved)
            std::cout << "  " << line << "\n";
        RecordProperty("moved", static_cast<int>(moved.size()));
    }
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

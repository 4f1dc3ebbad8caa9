// The outside tools whose exact output other tests pin, against the versions
// recorded for each Debian release in tests/pinned_outputs.md: on a release
// the table records, a tool that has moved fails, with the tests to check;
// and every test and file the table names as checking a pin is there.
#include "program_fixture.h"
#include "xautomation/system/child_process.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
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

// The table's rows under its heading, each with as many cells as it.
struct Table {
    std::vector<std::string> heading;
    std::vector<std::vector<std::string>> rows;
};

Table readTable(const std::filesystem::path &file)
{
    std::ifstream in(file);
    EXPECT_TRUE(in) << "cannot read " << file;
    Table table;
    for (std::string line; std::getline(in, line);) {
        auto row = cells(line);
        if (row.empty() || row[0].rfind("---", 0) == 0)
            continue;
        if (table.heading.empty()) {
            table.heading = std::move(row);
            continue;
        }
        EXPECT_EQ(row.size(), table.heading.size())
            << "a row of " << file << " lacks cells: " << line;
        if (row.size() == table.heading.size())
            table.rows.push_back(std::move(row));
    }
    EXPECT_GE(table.heading.size(), 5U) << "the table in " << file << " has lost its releases";
    EXPECT_GE(table.rows.size(), 6U) << "the table in " << file << " has lost its rows";
    return table;
}

std::filesystem::path tablePath()
{
    return sourceDir() / "tests/pinned_outputs.md";
}

// On a release the table records, each tool is at the version its pinned
// outputs were recorded with: a tool that moved fails here, naming the tests
// to check, since their pins may now pass only by chance; once those pass,
// the new version is recorded. A release with no column yet (testing, sid,
// a new one) has nothing to compare: the test is skipped, saying which
// versions to record.
TEST(PinnedOutputs, ToolsAreAtTheVersionsRecordedForThisRelease)
{
    const Table table = readTable(tablePath());
    const std::string release = thisRelease();
    const auto found = std::find(table.heading.begin(), table.heading.end(), release);
    const bool recorded = !release.empty() && found != table.heading.end();
    const auto column = static_cast<size_t>(found - table.heading.begin());
    std::ostringstream unrecorded;
    for (const auto &row : table.rows) {
        const std::string &package = row[0];
        const std::string installed = installedVersion(package);
        EXPECT_NE(installed, "") << package << " is not installed";
        if (installed.empty())
            continue;
        const std::string version = upstreamVersion(installed);
        if (recorded)
            EXPECT_EQ(version, row[column])
                << package << " has moved from the version recorded for " << release << " in "
                << tablePath().string() << ": check " << row.back()
                << ", and where they pass, record " << version;
        else
            unrecorded << "\n  " << package << " " << version << ": check " << row.back();
    }
    if (!recorded)
        GTEST_SKIP() << "no versions are recorded for "
                     << (release.empty() ? "this release (not a numbered Debian release)" : release)
                     << " in " << tablePath().string()
                     << "; the tests named judge these, and where they pass, record them:"
                     << unrecorded.str();
}

// Each row names where its pin is checked: tests as GoogleTest names them,
// each with its file ("`Suite/Name` (tests/file_test.cpp)"), or a file of the
// tree. Every file is there, and holds every part of the test's name.
TEST(PinnedOutputs, NamesTheTestsAndFilesThatCheckThePins)
{
    const Table table = readTable(tablePath());
    const std::regex test("^`([^`]+)` \\(([^)]+)\\)$");
    const std::regex file("^[-_./A-Za-z0-9]+$");
    for (const auto &row : table.rows) {
        const std::string &checkedBy = row.back();
        size_t named = 0;
        for (size_t start = 0; start < checkedBy.size();) {
            size_t end = checkedBy.find(", ", start);
            if (end == std::string::npos)
                end = checkedBy.size();
            const std::string entry = checkedBy.substr(start, end - start);
            start = end + 2;
            std::smatch match;
            if (std::regex_match(entry, match, test)) {
                const auto path = sourceDir() / match[2].str();
                ASSERT_TRUE(std::filesystem::is_regular_file(path))
                    << row[0] << ": " << match[2] << " is not a file of the tree";
                const std::string text = xautomation::readFile(path);
                const std::regex parts("[A-Za-z0-9_]+");
                const std::string name = match[1].str();
                for (auto part = std::sregex_iterator(name.begin(), name.end(), parts);
                     part != std::sregex_iterator(); ++part)
                    EXPECT_TRUE(std::regex_search(text, std::regex("\\b" + part->str() + "\\b")))
                        << row[0] << ": " << match[2] << " has no " << part->str() << " of "
                        << name;
            } else {
                EXPECT_TRUE(std::regex_match(entry, file) &&
                            std::filesystem::is_regular_file(sourceDir() / entry))
                    << row[0] << ": \"" << entry
                    << "\" is neither a test with its file nor a file of the tree";
            }
            ++named;
        }
        EXPECT_GE(named, 1U) << row[0] << " names nothing that checks its pin";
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

// The Windows ZIP as Windows users get it: what it holds, and its text files
// as stored in it, with Windows line ends.
#include "program_fixture.h"
#include "windows_fixture.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(WindowsZip, HoldsTheProgramGlutTheLicencesAndAReadme)
{
    EXPECT_EQ(fs::path(WINDOWS_ZIP).filename(), "threepoints-" THREEPOINTS_VERSION "-win64.zip");
    std::set<std::string> binaries;
    for (const auto &entry : fs::recursive_directory_iterator(unpackedZip())) {
        const auto extension = entry.path().extension();
        if (extension == ".exe" || extension == ".dll")
            binaries.insert(fs::relative(entry.path(), unpackedZip()).string());
    }
    EXPECT_EQ(binaries, (std::set<std::string>{"threepoints.exe", "libglut.dll"}));
    for (const char *text : {"LICENSE.txt", "freeglut-COPYING.txt", "README.txt"})
        EXPECT_GT(fs::file_size(unpackedZip() / text), 0U) << text;
}

// A file as it is stored in the ZIP, byte for byte.
std::string storedInZip(const std::string &name)
{
    const auto unzipped = run({xautomation::requireOnPath("unzip", "unzip").string(), "-p",
                               WINDOWS_ZIP, fs::path(WINDOWS_ZIP).stem().string() + "/" + name});
    if (!unzipped.status.exitedWith(0))
        throw std::runtime_error("unzip -p " + name + " " + unzipped.status.describe() + ": " +
                                 unzipped.error);
    return unzipped.output;
}

std::string withWindowsLineEnds(const std::string &text)
{
    return std::regex_replace(text, std::regex("\n"), "\r\n");
}

// Notepad before Windows 10 1809 shows a file with Unix line ends as one
// line: every line of the ZIP's text files ends with CR LF.
TEST(WindowsZip, TextFilesHaveWindowsLineEnds)
{
    for (const char *text : {"LICENSE.txt", "freeglut-COPYING.txt", "README.txt"}) {
        const std::string stored = storedInZip(text);
        ASSERT_FALSE(stored.empty()) << text;
        EXPECT_EQ(stored.back(), '\n') << text << " does not end with a line end";
        int line = 1, withoutCr = 0;
        for (size_t at = 0; at < stored.size(); ++at)
            if (stored[at] == '\n') {
                if (at == 0 || stored[at - 1] != '\r')
                    withoutCr = withoutCr == 0 ? line : withoutCr;
                ++line;
            }
        EXPECT_EQ(withoutCr, 0) << text << ": the first line that ends without CR";
    }
    EXPECT_EQ(storedInZip("LICENSE.txt"),
              withWindowsLineEnds(xautomation::readFile(sourceDir() / "LICENSE")));
    EXPECT_EQ(storedInZip("README.txt"), withWindowsLineEnds(xautomation::readFile(
                                             sourceDir() / "packaging/windows/README.txt")));
}

} // namespace

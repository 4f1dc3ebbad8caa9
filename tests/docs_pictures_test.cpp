// The pictures in the README are the program's own: made afresh with the
// snapshot tool behind scripts/snapshot, as the README says they were made,
// they are the same to the pixel.
#include "cases.h"
#include "program_fixture.h"
#include "xautomation/pictures/difference.h"
#include "xautomation/pictures/png_file.h"
#include "xautomation/system/child_process.h"
#include "xautomation/system/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr xautomation::milliseconds kToolBudget(60000);

struct DocumentedPicture : cases::Row {
    const char *file; // in docs/
    const char *size; // "" for the first size
};

class ReadmePicture : public ::testing::TestWithParam<DocumentedPicture> {
  protected:
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::filesystem::path directory_ = xautomation::makeTemporaryDirectory("threepoints-docs");
};

TEST_P(ReadmePicture, IsWhatTheProgramShows)
{
    const auto fresh = directory_ / "fresh.png";
    xautomation::ChildProcess::Options options;
    options.argv = {SNAPSHOT_TOOL, fresh.string()};
    if (GetParam().size[0] != '\0')
        options.argv.emplace_back(GetParam().size);
    const char *path = std::getenv("PATH");
    options.environment = {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin")};
    const auto result = xautomation::runToEnd(options, kToolBudget);
    ASSERT_TRUE(result.status.exitedWith(0)) << result.error;
    const auto committed = sourceDir() / "docs" / GetParam().file;
    EXPECT_EQ(xautomation::describeDifference(xautomation::readPng(committed),
                                              xautomation::readPng(fresh)),
              "")
        << "make it again with: scripts/snapshot docs/" << GetParam().file << " "
        << GetParam().size;
}

INSTANTIATE_TEST_SUITE_P(Docs, ReadmePicture,
                         ::testing::Values(DocumentedPicture{{"FirstSize"}, "screenshot.png", ""},
                                           DocumentedPicture{
                                               {"Resized"}, "screenshot-1280x960.png", "1280x960"}),
                         cases::RowName());

} // namespace

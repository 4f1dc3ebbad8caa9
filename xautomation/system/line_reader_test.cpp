// The line reader: a line that comes, a writer that closes or ends first, a
// writer that says nothing until the deadline, and a file that grows.
#include "xautomation/system/line_reader.h"

#include "xautomation/system/child_process.h"
#include "xautomation/system/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using xautomation::Deadline;
using xautomation::LineReader;
using xautomation::milliseconds;

// Long enough that a wait that ran to it would stand out.
constexpr milliseconds kLong(20000);

void say(const xautomation::FileDescriptor &to, const std::string &text)
{
    ASSERT_EQ(write(to.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST(LineReader, GivesEachLineOfAPipeWithoutItsEnd)
{
    auto pipe = xautomation::makePipe();
    say(pipe.writing, "first\nsecond\nthird, unfinished");
    LineReader reader(std::move(pipe.reading));
    const auto deadline = Deadline::after(kLong);
    EXPECT_EQ(reader.next(deadline), "first");
    EXPECT_EQ(reader.next(deadline), "second");
    EXPECT_FALSE(deadline.passed());
}

TEST(LineReader, EndsWhenTheWriterClosesBeforeAWholeLine)
{
    auto pipe = xautomation::makePipe();
    say(pipe.writing, "no end");
    pipe.writing.reset();
    LineReader reader(std::move(pipe.reading));
    const auto deadline = Deadline::after(kLong);
    EXPECT_EQ(reader.next(deadline), std::nullopt);
    EXPECT_FALSE(deadline.passed()) << "it waited for the deadline after the pipe closed";
}

TEST(LineReader, EndsAtTheDeadlineWhenNothingIsSaid)
{
    auto pipe = xautomation::makePipe();
    LineReader reader(std::move(pipe.reading));
    const auto deadline = Deadline::after(milliseconds(100));
    EXPECT_EQ(reader.next(deadline), std::nullopt);
    EXPECT_TRUE(deadline.passed()) << "it gave up before the deadline";
}

TEST(LineReader, EndsWhenTheWritersProcessEnds)
{
    // The pipe stays open here, as a named pipe does that the reader holds.
    auto pipe = xautomation::makePipe();
    xautomation::ChildProcess::Options options;
    options.argv = {"/bin/true"};
    xautomation::ChildProcess writer(options);
    LineReader reader(std::move(pipe.reading));
    const auto deadline = Deadline::after(kLong);
    EXPECT_EQ(reader.next(deadline, writer.exitNotice()), std::nullopt);
    EXPECT_FALSE(deadline.passed()) << "it waited for the deadline after the writer ended";
}

TEST(LineReader, FollowsAFileAsItGrows)
{
    const auto folder = xautomation::makeTemporaryDirectory("threepoints-line-reader");
    const auto log = folder / "log";
    std::ofstream(log) << "already there\nthen";
    // The writer finishes its line once the reader waits for it.
    xautomation::ChildProcess::Options options;
    options.argv = {"/bin/sh", "-c", "sleep 0.2 && echo ' more' >>" + log.string()};
    xautomation::ChildProcess writer(options);
    {
        LineReader reader(log);
        const auto deadline = Deadline::after(kLong);
        EXPECT_EQ(reader.next(deadline), "already there");
        EXPECT_EQ(reader.next(deadline), "then more");
        EXPECT_FALSE(deadline.passed());
    }
    std::filesystem::remove_all(folder);
}

} // namespace

// The tools' command-line layer on its own, with no tool around it: options
// among the operands, the words for each misuse, whole numbers at their
// bounds and past them, and a misuse said as every tool says one.
#include "command_line/command_line.h"
#include "tests/cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using command_line::Option;
using command_line::UsageError;
using Takes = Option::Takes;

// A command line of a made-up tool, its words kept alive for getopt_long,
// which reorders them.
class Line {
  public:
    explicit Line(std::vector<std::string> words) : words_(std::move(words))
    {
        words_.insert(words_.begin(), "tool");
        // Not const: a const string's data() is const char *, which getopt_long
        // does not take.
        std::transform(words_.begin(), words_.end(), std::back_inserter(argv_),
                       // cppcheck-suppress constParameterReference
                       [](std::string &word) { return word.data(); });
        argv_.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(words_.size()); }
    char **argv() { return argv_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<char *> argv_;
};

// What the made-up tool's options were given, in the order given.
struct Taken {
    std::vector<std::string> uses; // "name=value", or "name" without one
    std::vector<Option> options()
    {
        auto record = [this](const char *name) {
            return [this, name](const char *value) {
                uses.push_back(value != nullptr ? std::string(name) + "=" + value : name);
            };
        };
        return {{"quick", Takes::kNothing, record("quick")},
                {"program", Takes::kValue, record("program")},
                {"expect", Takes::kOptionalValue, record("expect")},
                {"express", Takes::kNothing, record("express")}};
    }
};

command_line::Arguments parse(std::vector<std::string> words, Taken &taken)
{
    Line line(std::move(words));
    return command_line::parse(line.argc(), line.argv(), taken.options());
}

// The message of the UsageError that `words` give, or "" when none.
std::string refusal(std::vector<std::string> words)
{
    Taken taken;
    try {
        parse(std::move(words), taken);
    } catch (const UsageError &error) {
        return error.what();
    }
    return "";
}

TEST(CommandLineParse, TakesOptionsInAnyOrderAmongTheOperands)
{
    Taken taken;
    const auto arguments =
        parse({"first", "--program", "/bin/glut", "second", "--quick", "--expect=ref.png"}, taken);
    EXPECT_FALSE(arguments.help);
    EXPECT_EQ(arguments.operands, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(taken.uses,
              (std::vector<std::string>{"program=/bin/glut", "quick", "expect=ref.png"}));
    EXPECT_FALSE(arguments.separator);
}

TEST(CommandLineParse, TakesAValueAfterAnEqualsSignOrAsTheNextWord)
{
    Taken taken;
    parse({"--program=a", "--program", "b", "--program="}, taken);
    EXPECT_EQ(taken.uses, (std::vector<std::string>{"program=a", "program=b", "program="}));
}

TEST(CommandLineParse, TakesAnOptionalValueOnlyAfterAnEqualsSign)
{
    Taken taken;
    const auto arguments = parse({"--expect", "ref.png"}, taken);
    EXPECT_EQ(taken.uses, (std::vector<std::string>{"expect"}));
    EXPECT_EQ(arguments.operands, (std::vector<std::string>{"ref.png"}));
}

TEST(CommandLineParse, TakesAnAbbreviationThatNamesOneOption)
{
    Taken taken;
    parse({"--prog", "x", "--qu"}, taken);
    EXPECT_EQ(taken.uses, (std::vector<std::string>{"program=x", "quick"}));
}

TEST(CommandLineParse, LeavesEverythingAfterTheFirstSeparatorAlone)
{
    Taken taken;
    const auto arguments = parse({"shot.png", "--", "--quick", "--", "-h"}, taken);
    EXPECT_TRUE(taken.uses.empty());
    EXPECT_FALSE(arguments.help);
    EXPECT_TRUE(arguments.separator);
    EXPECT_EQ(arguments.operands, (std::vector<std::string>{"shot.png"}));
    EXPECT_EQ(arguments.afterSeparator, (std::vector<std::string>{"--quick", "--", "-h"}));
}

TEST(CommandLineParse, StopsAtHelpAndReadsNothingAfterIt)
{
    for (const char *help : {"-h", "--help", "--he"}) {
        Taken taken;
        const auto arguments = parse({"--quick", help, "--unknown", "--program"}, taken);
        EXPECT_TRUE(arguments.help) << help;
        EXPECT_EQ(taken.uses, (std::vector<std::string>{"quick"})) << help;
    }
}

TEST(CommandLineParse, ReadsASecondCommandLineFromItsStart)
{
    Taken first, second;
    parse({"--quick", "a"}, first);
    const auto arguments = parse({"--program", "p", "b"}, second);
    EXPECT_EQ(second.uses, (std::vector<std::string>{"program=p"}));
    EXPECT_EQ(arguments.operands, (std::vector<std::string>{"b"}));
}

struct Misuse : cases::Row {
    std::vector<std::string> words;
    const char *says;
};

class CommandLineMisuse : public ::testing::TestWithParam<Misuse> {};

TEST_P(CommandLineMisuse, IsRefusedInOneLineThatSaysWhatIsWrong)
{
    EXPECT_EQ(refusal(GetParam().words), GetParam().says);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineMisuse,
    ::testing::Values(
        Misuse{{"MissingValue"}, {"--program"}, "--program needs a value"},
        Misuse{{"ValueForNone"}, {"--quick=1"}, "--quick takes no value"},
        Misuse{{"ValueForHelp"}, {"--help=1"}, "--help takes no value"},
        Misuse{{"UnknownLong"}, {"--slow=1"}, "unknown option '--slow'"},
        Misuse{{"UnknownShort"}, {"-q"}, "unknown option '-q'"},
        Misuse{{"Ambiguous"}, {"--ex"}, "ambiguous option '--ex': --expect, --express"},
        Misuse{{"AmbiguousWithValue"}, {"--ex=1"}, "ambiguous option '--ex': --expect, --express"},
        Misuse{{"OptionAfterOperand"}, {"a.png", "--slow"}, "unknown option '--slow'"}),
    cases::RowName());

struct Number : cases::Row {
    const char *text;
    std::uint64_t least, most;
    bool taken;
};

class WholeNumber : public ::testing::TestWithParam<Number> {};

TEST_P(WholeNumber, IsTakenFromTheLeastToTheMostAndNothingElse)
{
    const Number &row = GetParam();
    const auto number = command_line::wholeNumber(row.text, row.least, row.most);
    if (!row.taken) {
        EXPECT_FALSE(number) << "took '" << row.text << "' as " << *number;
        return;
    }
    ASSERT_TRUE(number) << "refused '" << row.text << "'";
    EXPECT_EQ(std::to_string(*number), row.text);
}

constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    CommandLine, WholeNumber,
    ::testing::Values(
        Number{{"Least"}, "1", 1, 3600, true}, Number{{"Most"}, "3600", 1, 3600, true},
        Number{{"Between"}, "15", 1, 3600, true}, Number{{"BelowTheLeast"}, "0", 1, 3600, false},
        Number{{"AboveTheMost"}, "3601", 1, 3600, false},
        Number{{"ZeroAsTheLeast"}, "0", 0, 64, true}, Number{{"OneValueOnly"}, "7", 7, 7, true},
        Number{{"BesideTheOneValue"}, "8", 7, 7, false},
        Number{{"LargestOf64Bits"}, "18446744073709551615", 0, kLargest, true},
        Number{{"Beyond64Bits"}, "18446744073709551616", 0, kLargest, false},
        Number{{"Empty"}, "", 0, 10, false}, Number{{"Plus"}, "+1", 0, 10, false},
        Number{{"Minus"}, "-1", 0, 10, false}, Number{{"Space"}, " 1", 0, 10, false},
        Number{{"Fraction"}, "1.5", 0, 10, false}, Number{{"Hexadecimal"}, "0x1", 0, 10, false}),
    cases::RowName());

TEST(WholeNumberOfAnOption, SaysTheOptionItsUnitAndBoundsWhenRefused)
{
    EXPECT_EQ(command_line::wholeNumber("--timeout", "3600", 1, 3600, "whole seconds"), 3600U);
    EXPECT_EQ(command_line::wholeNumber("--timeout", "1", 1, 3600, "whole seconds"), 1U);
    const auto message = [](const char *value) {
        try {
            command_line::wholeNumber("--timeout", value, 1, 3600, "whole seconds");
        } catch (const UsageError &error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(message("3601"), "--timeout takes whole seconds from 1 to 3600, not '3601'");
    EXPECT_EQ(message("0"), "--timeout takes whole seconds from 1 to 3600, not '0'");
    EXPECT_EQ(message(nullptr), "--timeout takes whole seconds from 1 to 3600, not ''");
    try {
        command_line::wholeNumber("--jobs", "x", 0, 64);
        ADD_FAILURE() << "took 'x'";
    } catch (const UsageError &error) {
        EXPECT_STREQ(error.what(), "--jobs takes a whole number from 0 to 64, not 'x'");
    }
}

// The variable that scripts name their own usage in, unset for the test and
// put back after it.
class Misused : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (const char *usage = std::getenv("THREEPOINTS_USAGE"))
            saved_ = usage;
        unsetenv("THREEPOINTS_USAGE");
    }
    void TearDown() override
    {
        if (saved_.empty())
            unsetenv("THREEPOINTS_USAGE");
        else
            setenv("THREEPOINTS_USAGE", saved_.c_str(), 1);
    }
    static std::string said(const std::string &usage)
    {
        ::testing::internal::CaptureStderr();
        const int status =
            command_line::misuse("tool", UsageError("--quick takes no value"), usage);
        std::string text = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2);
        return text;
    }

  private:
    std::string saved_;
};

TEST_F(Misused, SaysTheToolAndWhatIsWrongThenTheUsage)
{
    EXPECT_EQ(said("usage: tool [--quick]\n"),
              "tool: --quick takes no value\nusage: tool [--quick]\n");
    EXPECT_EQ(said("usage: tool"), "tool: --quick takes no value\nusage: tool\n");
}

TEST_F(Misused, ShowsTheUsageOfTheScriptThatRanTheTool)
{
    setenv("THREEPOINTS_USAGE", "usage: scripts/tool [--quick]", 1);
    EXPECT_EQ(said("usage: tool [--quick]\n"),
              "tool: --quick takes no value\nusage: scripts/tool [--quick]\n");
    setenv("THREEPOINTS_USAGE", "", 1);
    EXPECT_EQ(said("usage: tool\n"), "tool: --quick takes no value\nusage: tool\n");
}

} // namespace

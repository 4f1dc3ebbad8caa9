// The statistics that the benchmarks' verdicts rest on, on small samples
// worked out by hand.
#include "bench/statistics.h"
#include "cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Sample = std::vector<double>;

struct MedianCase : cases::Row {
    Sample values;
    double median;
};

class Median : public testing::TestWithParam<MedianCase> {};

TEST_P(Median, IsTheMiddleOfTheSortedValues)
{
    const auto &sample = GetParam();
    EXPECT_DOUBLE_EQ(bench::median(sample.values), sample.median);
}

INSTANTIATE_TEST_SUITE_P(BenchStatistics, Median,
                         testing::Values(MedianCase{{"one"}, {7}, 7},
                                         MedianCase{{"odd"}, {9, 1, 5}, 5},
                                         MedianCase{{"oddWithRepeats"}, {3, 1, 3, 8, 3}, 3},
                                         // The mean of the two middle values, 2 and 6.
                                         MedianCase{{"even"}, {10, 2, 6, 1}, 4},
                                         MedianCase{{"evenOfTwo"}, {1, 2}, 1.5}),
                         cases::RowName());

struct PercentileCase : cases::Row {
    Sample values;
    double fraction;
    double value;
};

class Percentile : public testing::TestWithParam<PercentileCase> {};

TEST_P(Percentile, IsTheValueAtRankCeilOfFractionTimesCount)
{
    const auto &sample = GetParam();
    EXPECT_DOUBLE_EQ(bench::percentile(sample.values, sample.fraction), sample.value);
}

// Ten values, given out of order, which sort to 10, 20, ..., 100.
Sample tens()
{
    return {70, 20, 100, 40, 10, 90, 30, 60, 80, 50};
}

INSTANTIATE_TEST_SUITE_P(BenchStatistics, Percentile,
                         testing::Values(
                             // Rank ceil(0) = 0, clamped up to 1: the smallest.
                             PercentileCase{{"zeroIsTheSmallest"}, tens(), 0.0, 10},
                             // Rank ceil(10) = 10: the largest.
                             PercentileCase{{"oneIsTheLargest"}, tens(), 1.0, 100},
                             // Rank ceil(9) = 9, as the resizes' p90 takes it.
                             PercentileCase{{"ninetiethOfTen"}, tens(), 0.9, 90},
                             // Rank ceil(9.1) = 10: any part of a rank takes the next.
                             PercentileCase{{"justOverAWholeRank"}, tens(), 0.91, 100},
                             // Rank ceil(0.1) = 1.
                             PercentileCase{{"smallFraction"}, tens(), 0.01, 10},
                             // Rank ceil(5) = 5: the lower middle, where the median takes the mean.
                             PercentileCase{{"halfOfAnEvenCount"}, tens(), 0.5, 50},
                             // Of five, rank ceil(4.5) = 5.
                             PercentileCase{{"ninetiethOfFive"}, {5, 1, 4, 2, 3}, 0.9, 5},
                             // Of five, rank ceil(2.5) = 3: the median.
                             PercentileCase{{"halfOfAnOddCount"}, {5, 1, 4, 2, 3}, 0.5, 3},
                             PercentileCase{{"oneValueAtZero"}, {4}, 0.0, 4},
                             PercentileCase{{"oneValueAtOne"}, {4}, 1.0, 4}),
                         cases::RowName());

TEST(BenchStatistics, OfNoValuesAreNotANumber)
{
    EXPECT_TRUE(std::isnan(bench::median({})));
    EXPECT_TRUE(std::isnan(bench::percentile({}, 0.9)));
    EXPECT_TRUE(std::isnan(bench::maximum({})));
}

TEST(BenchStatistics, MaximumIsTheLargestValue)
{
    EXPECT_DOUBLE_EQ(bench::maximum({2, 0, 3, 1}), 3);
    EXPECT_DOUBLE_EQ(bench::maximum({0}), 0);
}

TEST(BenchStatistics, PercentileTakesOnlyFractionsFromZeroToOne)
{
    for (const double fraction : {-0.1, 1.1, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(bench::percentile({1, 2, 3}, fraction), std::invalid_argument) << fraction;
}

constexpr bench::Target kRatio{1.05, 2};
constexpr bench::Target kNone{0, 0};

struct VerdictCase : cases::Row {
    double figure;
    bench::Target target;
    bench::Verdict verdict;
};

class Verdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(Verdict, IsMetUpToTheLimitAndMissedPastIt)
{
    const auto &sample = GetParam();
    EXPECT_EQ(bench::toString(bench::judge(sample.figure, sample.target)),
              std::string(bench::toString(sample.verdict)));
}

INSTANTIATE_TEST_SUITE_P(
    BenchStatistics, Verdict,
    testing::Values(
        VerdictCase{{"ratioAtTheLimit"}, 1.05, kRatio, bench::Verdict::met},
        // 105 / 100 rounds to the very double that 1.05 is.
        VerdictCase{{"ratioComputedAtTheLimit"}, 105.0 / 100.0, kRatio, bench::Verdict::met},
        VerdictCase{{"ratioJustUnder"}, 1.049, kRatio, bench::Verdict::met},
        VerdictCase{{"ratioOneStepUnder"}, std::nextafter(1.05, 0.0), kRatio, bench::Verdict::met},
        VerdictCase{{"ratioJustOver"}, 1.051, kRatio, bench::Verdict::missed},
        VerdictCase{
            {"ratioOneStepOver"}, std::nextafter(1.05, 2.0), kRatio, bench::Verdict::missed},
        VerdictCase{{"ratioWellUnder"}, 0.5, kRatio, bench::Verdict::met},
        VerdictCase{{"noCount"}, 0, kNone, bench::Verdict::met},
        VerdictCase{{"oneCount"}, 1, kNone, bench::Verdict::missed},
        VerdictCase{{"nothingMeasured"},
                    std::numeric_limits<double>::quiet_NaN(),
                    kRatio,
                    bench::Verdict::missed}),
    cases::RowName());

TEST(BenchStatistics, TargetIsWrittenAsTheTableShowsIt)
{
    EXPECT_EQ(bench::written(kRatio), "<= 1.05");
    EXPECT_EQ(bench::written(bench::Target{1.1, 2}), "<= 1.10");
    EXPECT_EQ(bench::written(kNone), "0");
    EXPECT_EQ(bench::toString(bench::Verdict::met), std::string("met"));
    EXPECT_EQ(bench::toString(bench::Verdict::missed), std::string("missed"));
}

} // namespace

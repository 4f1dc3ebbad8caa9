#ifndef THREEPOINTS_BENCH_STATISTICS_H
#define THREEPOINTS_BENCH_STATISTICS_H

#include <string>
#include <vector>

namespace bench {

// The middle value, or the mean of the two middle values of an even count;
// NaN for no values.
double median(std::vector<double> values);

// The value at rank ceil(fraction * n) of the n values in ascending order,
// the rank clamped to 1..n (so fraction 0 gives the smallest); NaN for no
// values. Throws std::invalid_argument unless 0 <= fraction <= 1.
double percentile(std::vector<double> values, double fraction);

// The largest value; NaN for no values.
double maximum(const std::vector<double> &values);

// What a figure must come to: at most `limit`. Ratios and counts alike are
// better smaller.
struct Target {
    double limit;
    int decimals; // of the limit, as the table writes it
};

enum class Verdict { met, missed };

// Met when the figure is at most the target's limit; a figure that is not a
// number (nothing was measured) misses it.
Verdict judge(double figure, const Target &target);

// "met" or "missed".
const char *toString(Verdict verdict);

// The target as the table writes it: "<= 1.05", or "0" for a count that
// must be none.
std::string written(const Target &target);

} // namespace bench

#endif

#include "bench/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace bench {

double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double percentile(std::vector<double> values, double fraction)
{
    if (!(fraction >= 0 && fraction <= 1))
        throw std::invalid_argument("a percentile's fraction lies between 0 and 1");
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double maximum(const std::vector<double> &values)
{
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

Verdict judge(double figure, const Target &target)
{
    return figure <= target.limit ? Verdict::met : Verdict::missed;
}

const char *toString(Verdict verdict)
{
    return verdict == Verdict::met ? "met" : "missed";
}

std::string written(const Target &target)
{
    char limit[32];
    if (std::snprintf(limit, sizeof limit, "%.*f", target.decimals, target.limit) <= 0)
        return "?";
    return target.limit == 0 ? limit : std::string("<= ") + limit;
}

} // namespace bench

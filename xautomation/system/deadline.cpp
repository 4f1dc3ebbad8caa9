#include "deadline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace xautomation {
namespace {

// The limit given to limitTime, unscaled, and when it was given.
struct Limit {
    milliseconds limit{0};
    Clock::time_point from;
};

Limit &timeLimit()
{
    static Limit limit;
    return limit;
}

// A positive number from the environment variable `name`; `fallback` when it
// is unset or empty.
double positiveNumber(const char *name, double fallback)
{
    const char *text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    if (*end != '\0' || !std::isfinite(value) || value <= 0)
        throw std::runtime_error(std::string(name) + " must be a positive number, not \"" + text +
                                 "\"");
    return value;
}

} // namespace

double timeScale()
{
    static const double scale = positiveNumber(kTimeScaleVariable, 1);
    return scale;
}

void limitTime(milliseconds limit)
{
    timeLimit() = {limit, Clock::now()};
}

namespace {

milliseconds stretch(milliseconds time)
{
    return milliseconds(
        static_cast<milliseconds::rep>(std::ceil(static_cast<double>(time.count()) * timeScale())));
}

} // namespace

milliseconds scaled(milliseconds budget)
{
    const Limit &limit = timeLimit();
    if (limit.limit.count() == 0)
        return stretch(budget);
    // What the process needs after a wait has failed: to say so, and to end
    // what it started.
    const auto whole = stretch(limit.limit);
    const auto margin = std::max(milliseconds(3000), whole / 5);
    const auto left =
        std::chrono::duration_cast<milliseconds>(limit.from + whole - margin - Clock::now());
    return std::max(milliseconds(0), std::min(stretch(budget), left));
}

Deadline Deadline::forCleanup(milliseconds budget)
{
    return Deadline(stretch(budget));
}

Deadline Deadline::atMost(Clock::time_point moment) const
{
    Deadline sooner = *this;
    sooner.when_ = std::min(when_, moment);
    return sooner;
}

int Deadline::pollTimeout() const
{
    const auto now = Clock::now();
    if (now >= when_)
        return 0;
    const auto left = std::chrono::ceil<milliseconds>(when_ - now).count();
    return static_cast<int>(std::min<milliseconds::rep>(left, std::numeric_limits<int>::max()));
}

} // namespace xautomation

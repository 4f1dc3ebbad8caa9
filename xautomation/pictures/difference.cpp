#include "difference.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace xautomation {

std::string describeDifference(const Image &actual, const Image &expected)
{
    if (actual.width() != expected.width() || actual.height() != expected.height())
        return "the picture is " + std::to_string(actual.width()) + "x" +
               std::to_string(actual.height()) + ", expected " + std::to_string(expected.width()) +
               "x" + std::to_string(expected.height());

    constexpr int kListed = 5;
    int differing = 0;
    int left = actual.width(), right = -1, bottom = actual.height(), top = -1;
    std::string examples;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.at(x, y) == expected.at(x, y))
                continue;
            if (++differing <= kListed)
                examples += "\n  (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                            actual.at(x, y).describe() + ", expected " +
                            expected.at(x, y).describe();
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
    }
    if (differing == 0)
        return {};
    return std::to_string(differing) + " pixel(s) differ, within x " + std::to_string(left) + ".." +
           std::to_string(right) + ", y " + std::to_string(bottom) + ".." + std::to_string(top) +
           " (from the lower-left):" + examples;
}

namespace {

// The colour that most of a picture shows.
Rgb background(const Image &image)
{
    std::map<Rgb, long> counts;
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column)
            ++counts[image.row(row)[column]];
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto &a, const auto &b) { return a.second < b.second; });
    return most == counts.end() ? Rgb{} : most->first;
}

} // namespace

std::vector<DifferingRegion> differingRegions(const Image &actual, const Image &expected)
{
    std::vector<DifferingRegion> regions;
    if (actual.width() != expected.width() || actual.height() != expected.height())
        return regions;
    const int width = actual.width(), height = actual.height();
    const Rgb ground = background(expected);
    auto differs = [&](int x, int y) { return actual.at(x, y) != expected.at(x, y); };
    auto kindAt = [&](int x, int y) {
        return actual.at(x, y) == ground     ? DifferenceKind::Missing
               : expected.at(x, y) == ground ? DifferenceKind::Extra
                                             : DifferenceKind::OtherColour;
    };
    std::vector<bool> seen(static_cast<size_t>(width) * static_cast<size_t>(height), false);
    auto visit = [&](int x, int y) {
        const size_t at =
            static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        const bool fresh = !seen[at];
        seen[at] = true;
        return fresh;
    };
    std::vector<std::pair<int, int>> pending;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!differs(x, y) || !visit(x, y))
                continue;
            const DifferenceKind kind = kindAt(x, y);
            DifferingRegion region{x, x, y, y, 0, kind, true, actual.at(x, y), expected.at(x, y)};
            std::map<std::pair<Rgb, Rgb>, long> pairs; // (shown, expected)
            pending.assign(1, {x, y});
            while (!pending.empty()) {
                const auto [px, py] = pending.back();
                pending.pop_back();
                ++region.pixels;
                ++pairs[{actual.at(px, py), expected.at(px, py)}];
                region.uniform = region.uniform && actual.at(px, py) == region.shown &&
                                 expected.at(px, py) == region.expected;
                region.left = std::min(region.left, px);
                region.right = std::max(region.right, px);
                region.bottom = std::min(region.bottom, py);
                region.top = std::max(region.top, py);
                for (int ny = std::max(0, py - 1); ny <= std::min(height - 1, py + 1); ++ny)
                    for (int nx = std::max(0, px - 1); nx <= std::min(width - 1, px + 1); ++nx)
                        if (differs(nx, ny) && kindAt(nx, ny) == kind && visit(nx, ny))
                            pending.emplace_back(nx, ny);
            }
            if (!region.uniform) {
                const auto most =
                    std::max_element(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) {
                        return a.second < b.second;
                    });
                region.shown = most->first.first;
                region.expected = most->first.second;
            }
            regions.push_back(region);
        }
    }
    std::stable_sort(
        regions.begin(), regions.end(),
        [](const DifferingRegion &a, const DifferingRegion &b) { return a.pixels > b.pixels; });
    return regions;
}

namespace {

std::string colourName(Rgb colour)
{
    static const std::pair<Rgb, const char *> kNames[] = {
        {{255, 0, 0}, "red"},      {{0, 255, 0}, "green"},    {{0, 0, 255}, "blue"},
        {{255, 255, 0}, "yellow"}, {{0, 255, 255}, "cyan"},   {{255, 0, 255}, "magenta"},
        {{0, 0, 0}, "black"},      {{255, 255, 255}, "white"}};
    for (const auto &[known, name] : kNames)
        if (known == colour)
            return name;
    return "RGB" + colour.describe();
}

} // namespace

std::string describeRegions(const Image &actual, const Image &expected, size_t listed)
{
    const auto regions = differingRegions(actual, expected);
    std::vector<std::string> phrases;
    for (size_t i = 0; i < regions.size() && i < listed; ++i) {
        const DifferingRegion &region = regions[i];
        const std::string where = " at " + std::to_string(region.left) + ".." +
                                  std::to_string(region.right) + " \u00d7 " +
                                  std::to_string(region.bottom) + ".." + std::to_string(region.top);
        std::string phrase = region.uniform ? "" : "mostly ";
        if (region.kind == DifferenceKind::Missing) {
            phrase += "missing ";
            phrase += colourName(region.expected);
        } else {
            phrase += colourName(region.shown);
            phrase += " where ";
            phrase += colourName(region.expected);
            phrase += " was expected";
        }
        phrases.push_back(phrase + where);
    }
    if (regions.size() > listed)
        phrases.push_back(std::to_string(regions.size() - listed) + " more region(s)");
    std::string joined;
    for (size_t i = 0; i < phrases.size(); ++i)
        joined += (i == 0 ? "" : i + 1 == phrases.size() ? " and " : ", ") + phrases[i];
    return joined;
}

Image differenceImage(const Image &actual, const Image &expected)
{
    Image difference(actual.width(), actual.height(), Rgb{});
    const bool comparable =
        actual.width() == expected.width() && actual.height() == expected.height();
    const Rgb ground = comparable ? background(expected) : Rgb{};
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const Rgb pixel = actual.at(x, y);
            if (!comparable) {
                difference.set(x, y, kOtherColourMark);
                continue;
            }
            const Rgb wanted = expected.at(x, y);
            if (pixel != wanted) {
                difference.set(x, y,
                               pixel == ground    ? kMissingMark
                               : wanted == ground ? kExtraMark
                                                  : kOtherColourMark);
                continue;
            }
            // Light grey: the picture's shapes show, but no colour of its own.
            const int grey = (pixel.red * 30 + pixel.green * 59 + pixel.blue * 11) / 100;
            const auto faded = static_cast<std::uint8_t>(255 - (255 - grey) / 4);
            difference.set(x, y, Rgb{faded, faded, faded});
        }
    return difference;
}

} // namespace xautomation

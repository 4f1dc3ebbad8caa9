#ifndef THREEPOINTS_XAUTOMATION_IMAGE_H
#define THREEPOINTS_XAUTOMATION_IMAGE_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace xautomation {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(Rgb a, Rgb b)
    {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
    friend bool operator!=(Rgb a, Rgb b) { return !(a == b); }
    // Some order, so that colours can be counted in a map.
    friend bool operator<(Rgb a, Rgb b)
    {
        return std::tie(a.red, a.green, a.blue) < std::tie(b.red, b.green, b.blue);
    }
    std::string describe() const;
};

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};

// An 8-bit RGB picture of a window.
class Image {
  public:
    Image() = default;
    Image(int width, int height, Rgb fill);

    int width() const { return width_; }
    int height() const { return height_; }

    // (x, y) counted from the lower-left corner, as OpenGL counts pixels.
    Rgb at(int x, int y) const { return pixels_[index(x, y)]; }
    void set(int x, int y, Rgb colour) { pixels_[index(x, y)] = colour; }

    // Row 0 is the top row, as X and PNG store pictures.
    const Rgb *row(int fromTop) const { return &pixels_[static_cast<size_t>(fromTop) * width_]; }
    Rgb *row(int fromTop) { return &pixels_[static_cast<size_t>(fromTop) * width_]; }

    friend bool operator==(const Image &a, const Image &b)
    {
        return a.width_ == b.width_ && a.height_ == b.height_ && a.pixels_ == b.pixels_;
    }

  private:
    size_t index(int x, int y) const
    {
        return static_cast<size_t>(height_ - 1 - y) * width_ + static_cast<size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<Rgb> pixels_;
};

// Empty when the images are identical, else what differs, in words: the
// number of pixels, their bounds and the first few, one a line.
std::string describeDifference(const Image &actual, const Image &expected);

// A patch of touching pixels (side or corner) that differ between two
// pictures of one size, with its bounds from the lower-left corner.
struct DifferingRegion {
    int left = 0, right = 0, bottom = 0, top = 0; // inclusive
    long pixels = 0;
    bool uniform = true; // every pixel shows `shown` where `expected` was expected
    Rgb shown;           // else, what most of its pixels show
    Rgb expected;        // and what was expected there
};
// Largest first; none when the pictures are identical or of other sizes.
std::vector<DifferingRegion> differingRegions(const Image &actual, const Image &expected);
// Each region on its own, as a person reads a picture: "missing green at
// 145..154 x 125..134" where the expected picture's background shows
// instead, "green where red was expected at ...", joined into one phrase;
// at most `listed` regions, then how many more.
std::string describeRegions(const Image &actual, const Image &expected, size_t listed = 6);
// What `actual` shows, faded to grey, with the pixels that differ from
// `expected` in full red, as image-comparison tools show a difference.
Image differenceImage(const Image &actual, const Image &expected);

// PNG files through libpng; both throw std::runtime_error with the reason.
void writePng(const Image &image, const std::filesystem::path &path);
Image readPng(const std::filesystem::path &path);

// A picture of width x height from raw 8-bit RGB rows, top row first, as a
// browser's canvas hands them over; throws std::runtime_error when the file
// holds another number of pixels.
Image readRgb(const std::filesystem::path &path, int width, int height);

} // namespace xautomation

#endif

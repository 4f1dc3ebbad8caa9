#ifndef THREEPOINTS_XAUTOMATION_PICTURES_IMAGE_H
#define THREEPOINTS_XAUTOMATION_PICTURES_IMAGE_H

#include <cstdint>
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

} // namespace xautomation

#endif

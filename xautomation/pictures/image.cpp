#include "image.h"

#include <string>

namespace xautomation {

std::string Rgb::describe() const
{
    return "(" + std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue) +
           ")";
}

Image::Image(int width, int height, Rgb fill)
    : width_(width), height_(height),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), fill)
{
}

} // namespace xautomation

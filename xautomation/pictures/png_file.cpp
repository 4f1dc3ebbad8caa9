#include "png_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <png.h>

namespace xautomation {

// Both use libpng's simplified interface, which reports errors in the
// png_image rather than through longjmp.
static_assert(sizeof(Rgb) == 3, "images are handed to libpng as packed RGB rows");

void writePng(const Image &image, const std::filesystem::path &path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width());
    png.height = static_cast<png_uint_32>(image.height());
    png.format = PNG_FORMAT_RGB;
    if (image.width() == 0 || image.height() == 0 ||
        png_image_write_to_file(&png, path.c_str(), 0, image.row(0), 0, nullptr) == 0)
        throw std::runtime_error("cannot write " + path.string() + ": " +
                                 (png.message[0] != '\0' ? png.message : "empty image"));
}

Image readPng(const std::filesystem::path &path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0)
        throw std::runtime_error("cannot read " + path.string() + ": " + png.message);
    png.format = PNG_FORMAT_RGB;
    Image image(static_cast<int>(png.width), static_cast<int>(png.height), Rgb{});
    if (png_image_finish_read(&png, nullptr, image.row(0), 0, nullptr) == 0) {
        png_image_free(&png);
        throw std::runtime_error("cannot read " + path.string() + ": " + png.message);
    }
    return image;
}

Image readRgb(const std::filesystem::path &path, int width, int height)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    Image image(width, height, Rgb{});
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(Rgb);
    if (bytes.size() != size)
        throw std::runtime_error("cannot read " + path.string() + " as " + std::to_string(width) +
                                 "x" + std::to_string(height) + " RGB pixels: it holds " +
                                 std::to_string(bytes.size()) + " bytes");
    if (size != 0)
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char *>(image.row(0)));
    return image;
}

} // namespace xautomation

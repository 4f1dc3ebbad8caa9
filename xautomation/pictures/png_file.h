#ifndef THREEPOINTS_XAUTOMATION_PICTURES_PNG_FILE_H
#define THREEPOINTS_XAUTOMATION_PICTURES_PNG_FILE_H

// Pictures in files: PNG, and the raw rows a browser's canvas hands over.

#include "image.h"

#include <filesystem>

namespace xautomation {

// PNG files through libpng; both throw std::runtime_error with the reason.
void writePng(const Image &image, const std::filesystem::path &path);
Image readPng(const std::filesystem::path &path);

// A picture of width x height from raw 8-bit RGB rows, top row first, as a
// browser's canvas hands them over; throws std::runtime_error when the file
// holds another number of pixels.
Image readRgb(const std::filesystem::path &path, int width, int height);

} // namespace xautomation

#endif

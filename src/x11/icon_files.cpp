// Writes the program's icon at each size given, as threepoints-SIZE.png in
// OUT_DIR, drawn by the rule that draws the window's own icons at start-up
// (window_icon.h). scripts/icons runs it to make packaging/icons.
//
//   threepoints-icon-files OUT_DIR SIZE...
#include "src/x11/window_icon.h"

#include <png.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " OUT_DIR SIZE...\n";
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string size = argv[i];
        char *end = nullptr;
        const long side = std::strtol(argv[i], &end, 10);
        if (side < 1 || side > 1024 || *end != '\0' || std::to_string(side) != size) {
            std::cerr << argv[0] << ": not a size: '" << size << "'\n";
            return 2;
        }
        std::vector<png_byte> bytes;
        for (const std::uint32_t pixel : threepoints::iconPixels(static_cast<int>(side)))
            bytes.insert(bytes.end(),
                         {static_cast<png_byte>(pixel >> 16), static_cast<png_byte>(pixel >> 8),
                          static_cast<png_byte>(pixel)});
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(side);
        image.height = static_cast<png_uint_32>(side);
        image.format = PNG_FORMAT_RGB;
        const std::string path = std::string(argv[1]) + "/threepoints-" + size + ".png";
        if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) == 0) {
            std::cerr << path << ": " << image.message << "\n";
            return 1;
        }
    }
    return 0;
}

// Run at build time: turns the program's icons (packaging/icons) into the
// pixels of the window's _NET_WM_ICON, as a C++ source file that defines what
// window_icon.h declares, so that the program carries them without reading a
// file or linking libpng.
//
//   threepoints-icon-pixels OUT.cpp ICON.png...
//
// Each icon becomes its width, its height, then its pixels row by row as
// 0xAARRGGBB, as EWMH lays them out.
#include <png.h>

#include <cstdint>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::cerr << "usage: " << argv[0] << " OUT.cpp ICON.png...\n";
        return 2;
    }
    std::vector<std::uint32_t> words;
    for (int i = 2; i < argc; ++i) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, argv[i]) == 0) {
            std::cerr << argv[i] << ": " << image.message << "\n";
            return 1;
        }
        image.format = PNG_FORMAT_ARGB;
        std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
            std::cerr << argv[i] << ": " << image.message << "\n";
            return 1;
        }
        words.push_back(image.width);
        words.push_back(image.height);
        for (std::size_t at = 0; at + 3 < pixels.size(); at += 4)
            words.push_back(std::uint32_t{pixels[at]} << 24 | std::uint32_t{pixels[at + 1]} << 16 |
                            std::uint32_t{pixels[at + 2]} << 8 | pixels[at + 3]);
    }

    std::ofstream out(argv[1]);
    out << "// Made by threepoints-icon-pixels from the program's icons.\n"
           "#include <cstddef>\n#include <cstdint>\n\nnamespace threepoints {\n\n"
           "extern const std::uint32_t kWindowIcon[] = {\n"
        << std::hex << std::setfill('0');
    for (std::size_t at = 0; at < words.size(); ++at)
        out << "0x" << std::setw(8) << words[at] << "," << ((at + 1) % 8 == 0 ? "\n" : "");
    out << std::dec << "};\nextern const std::size_t kWindowIconLength = " << words.size()
        << ";\n\n} // namespace threepoints\n";
    return out.good() ? 0 : 1;
}

// The Windows program's icon: carried in its resources (read back with
// wrestool), drawn by Windows for its window's class, and handed by Wine to
// the X desktop; each the committed icons, pixel for pixel.
#include "cases.h"
#include "expected/expected_window.h"
#include "program_fixture.h"
#include "windows_fixture.h"
#include "xautomation/pictures/difference.h"
#include "xautomation/pictures/png_file.h"
#include "xautomation/system/command_search.h"
#include "xautomation/system/files.h"
#include "xautomation/x/connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The icons of a window as Wine hands them to the X desktop for its title bar
// and task bar (_NET_WM_ICON), from the icon of the window's class: each as
// width, height, then its pixels as ARGB, top row first. Nothing while the
// window has none.
std::vector<std::pair<xautomation::Image, bool /*opaque*/>>
desktopIcons(const std::string &displayName, xautomation::WindowId window)
{
    std::vector<std::pair<xautomation::Image, bool>> icons;
    xautomation::XConnection connection(displayName);
    const auto property = connection.property(window, "_NET_WM_ICON", "CARDINAL");
    if (property && property->format == 32) {
        const auto &items = property->items;
        const unsigned long count = items.size();
        for (unsigned long at = 0; at + 2 <= count;) {
            const auto width = static_cast<int>(items[at]),
                       height = static_cast<int>(items[at + 1]);
            at += 2;
            if (width <= 0 || height <= 0 ||
                at + static_cast<unsigned long>(width) * static_cast<unsigned long>(height) > count)
                break;
            xautomation::Image image(width, height, {});
            bool opaque = true;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x, ++at) {
                    const unsigned long argb = items[at];
                    opaque = opaque && ((argb >> 24) & 0xffU) == 0xffU;
                    image.row(y)[x] = {static_cast<std::uint8_t>((argb >> 16) & 0xffU),
                                       static_cast<std::uint8_t>((argb >> 8) & 0xffU),
                                       static_cast<std::uint8_t>(argb & 0xffU)};
                }
            icons.emplace_back(image, opaque);
        }
    }
    return icons;
}

// The committed icon of a size, as the Linux desktops get it.
xautomation::Image committedIcon(int size)
{
    return xautomation::readPng(sourceDir() / "packaging/icons" /
                                ("threepoints-" + std::to_string(size) + ".png"));
}

// GLUT gives its window class the program's icon (GLUT_ICON in the
// resources): Windows draws the class's 32-pixel icon in the title bar and the
// task bar, and Wine hands it to the X desktop for the same.
TEST_F(WindowsProgram, WindowShowsTheProgramsIcon)
{
    start();
    const auto drawn = lines(probe({"icon", threepoints::kWindowTitle}));
    ASSERT_FALSE(drawn.empty());
    int width = 0, height = 0;
    std::istringstream(drawn.front()) >> width >> height;
    ASSERT_EQ(drawn.size(), static_cast<size_t>(height) + 1) << drawn.front();
    xautomation::Image classIcon(width, height, {});
    for (int y = 0; y < height; ++y) {
        std::istringstream row(drawn[static_cast<size_t>(y) + 1]);
        for (int x = 0; x < width; ++x) {
            std::string hex;
            row >> hex;
            const auto rgb = static_cast<unsigned long>(std::stoul(hex, nullptr, 16));
            classIcon.row(y)[x] = {static_cast<std::uint8_t>(rgb >> 16),
                                   static_cast<std::uint8_t>((rgb >> 8) & 0xffU),
                                   static_cast<std::uint8_t>(rgb & 0xffU)};
        }
    }
    EXPECT_EQ(xautomation::describeDifference(classIcon, committedIcon(32)), "")
        << "the window class's icon, drawn over black";

    const auto icons = desktopIcons(server_.displayName(), window_);
    const auto large = std::find_if(icons.begin(), icons.end(), [](const auto &icon) {
        return icon.first.width() == 32 && icon.first.height() == 32;
    });
    ASSERT_NE(large, icons.end()) << icons.size() << " icons on the desktop, none of 32x32 pixels";
    EXPECT_TRUE(large->second) << "the desktop's icon is not opaque";
    EXPECT_EQ(xautomation::describeDifference(large->first, committedIcon(32)), "")
        << "the desktop's icon";
}

// One icon in the program's resources, under the name that GLUT looks for,
// holding each of the committed icons pixel for pixel, opaque.
TEST(WindowsProgramFile, CarriesTheCommittedIconsUnderGlutsName)
{
    const auto out = xautomation::makeTemporaryDirectory("threepoints-windows-icons");
    const auto extracted =
        run({WRESTOOL, "--extract", "--type=group_icon", "--output=" + out.string(),
             (unpackedZip() / "threepoints.exe").string()});
    ASSERT_TRUE(extracted.status.exitedWith(0)) << extracted.error;
    std::vector<std::string> groups;
    std::transform(
        fs::directory_iterator(out), fs::directory_iterator(), std::back_inserter(groups),
        [](const fs::directory_entry &entry) { return entry.path().filename().string(); });
    ASSERT_EQ(groups, std::vector<std::string>{"threepoints.exe_14_GLUT_ICON.ico"});
    const auto icons = run({xautomation::requireOnPath("icotool", "icoutils").string(), "--extract",
                            "--output=" + out.string(), (out / groups.front()).string()});
    ASSERT_TRUE(icons.status.exitedWith(0)) << icons.error;

    std::map<int, xautomation::Image> carried;
    const std::regex name(R"(threepoints\.exe_14_GLUT_ICON_\d+_(\d+)x(\d+)x32\.png)");
    for (const auto &entry : fs::directory_iterator(out)) {
        std::smatch size;
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, size, name)) {
            EXPECT_EQ(size[1], size[2]) << file;
            carried[std::stoi(size[1])] = xautomation::readPng(entry.path());
        }
    }
    std::set<int> committed;
    const std::regex committedName(R"(threepoints-(\d+)\.png)");
    for (const auto &entry : fs::directory_iterator(sourceDir() / "packaging/icons")) {
        std::smatch size;
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, size, committedName))
            committed.insert(std::stoi(size[1]));
    }
    std::set<int> sizes;
    for (const auto &[size, image] : carried)
        sizes.insert(size);
    EXPECT_EQ(sizes, committed) << "32-bit icons by size";
    for (const auto &[size, image] : carried)
        EXPECT_EQ(xautomation::describeDifference(image, committedIcon(size)), "")
            << size << " pixels";
    fs::remove_all(out);
}

} // namespace

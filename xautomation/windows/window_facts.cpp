#include "window_facts.h"

#include "xautomation/x/xlib.h"

#include <cstdint>
#include <memory>
#include <utility>

#include <GL/glx.h>
#include <X11/Xutil.h>

namespace xautomation {
namespace {

// How many bits a channel mask must be shifted right, and how many bits it has.
struct Channel {
    int shift = 0;
    int bits = 0;
    explicit Channel(unsigned long mask)
    {
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        while ((mask & 1) != 0) {
            mask >>= 1;
            ++bits;
        }
    }
    [[nodiscard]] std::uint8_t extract(unsigned long pixel) const
    {
        if (bits == 0)
            return 0; // a visual without this channel
        const unsigned long value = (pixel >> shift) & ((1UL << bits) - 1);
        return static_cast<std::uint8_t>(bits >= 8 ? value >> (bits - 8)
                                                   : value * 255 / ((1UL << bits) - 1));
    }
};

} // namespace

std::optional<std::string> WindowFacts::windowManagerName()
{
    const auto check = x_.property(x_.root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW");
    if (!check || check->format != 32 || check->items.empty())
        return std::nullopt;
    auto name = x_.property(check->items.front(), "_NET_WM_NAME", "UTF8_STRING");
    if (!name || name->format != 8 || name->bytes.empty())
        return std::nullopt;
    return std::move(name->bytes);
}

std::optional<SizeHints> WindowFacts::sizeHints(WindowId window)
{
    XSizeHints hints{};
    long supplied = 0;
    Status got = 0;
    if (!x_.withoutErrors(
            [&] { got = XGetWMNormalHints(x_.display(), window, &hints, &supplied); }) ||
        got == 0)
        return std::nullopt;
    SizeHints result;
    result.userPosition = (hints.flags & USPosition) != 0;
    result.programPosition = (hints.flags & PPosition) != 0;
    result.userSize = (hints.flags & USSize) != 0;
    return result;
}

std::optional<bool> WindowFacts::asksToStartIconic(WindowId window)
{
    XWMHints *hints = nullptr;
    if (!x_.withoutErrors([&] { hints = XGetWMHints(x_.display(), window); }) || hints == nullptr)
        return std::nullopt;
    const std::unique_ptr<XWMHints, XFreeDeleter> owned(hints);
    return (hints->flags & StateHint) != 0 && hints->initial_state == IconicState;
}

std::optional<bool> WindowFacts::iconified(WindowId window)
{
    const auto state = x_.property(window, "WM_STATE", "WM_STATE");
    if (!state || state->format != 32 || state->items.empty())
        return std::nullopt;
    return state->items.front() == IconicState;
}

std::optional<unsigned long> WindowFacts::visualId(WindowId window)
{
    XWindowAttributes attributes{};
    if (!x_.withoutErrors([&] { XGetWindowAttributes(x_.display(), window, &attributes); }) ||
        attributes.visual == nullptr)
        return std::nullopt;
    return XVisualIDFromVisual(attributes.visual);
}

std::optional<GlxVisual> WindowFacts::glxVisual(WindowId window)
{
    const auto id = visualId(window);
    if (!id)
        return std::nullopt;
    XVisualInfo wanted{};
    wanted.visualid = *id;
    int count = 0;
    const std::unique_ptr<XVisualInfo, XFreeDeleter> info(
        XGetVisualInfo(x_.display(), VisualIDMask, &wanted, &count));
    if (!info || count < 1)
        return std::nullopt;
    auto config = [&](int attribute) {
        int value = 0;
        return glXGetConfig(x_.display(), info.get(), attribute, &value) == 0 ? value : -1;
    };
    if (config(GLX_USE_GL) != 1)
        return std::nullopt;
    GlxVisual visual;
    visual.rgba = config(GLX_RGBA) == 1;
    visual.doubleBuffered = config(GLX_DOUBLEBUFFER) == 1;
    visual.colourBits = config(GLX_RED_SIZE) + config(GLX_GREEN_SIZE) + config(GLX_BLUE_SIZE);
    return visual;
}

std::optional<Image> WindowFacts::capture(WindowId window)
{
    const auto place = x_.geometry(window);
    if (!place || !place->viewable)
        return std::nullopt;
    return capture(window, 0, 0, place->width, place->height);
}

std::optional<Image> WindowFacts::capture(WindowId window, int x, int y, int width, int height)
{
    XImage *raw = nullptr;
    if (!x_.withoutErrors([&] {
            raw = XGetImage(x_.display(), window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
        }) ||
        raw == nullptr) {
        if (raw != nullptr)
            XDestroyImage(raw);
        return std::nullopt;
    }
    // A pixmap has no visual, and its image no colour masks: its pixels are
    // laid out as the screen's own visual's are.
    if (raw->red_mask == 0 && raw->green_mask == 0 && raw->blue_mask == 0) {
        const Visual *visual = DefaultVisual(x_.display(), DefaultScreen(x_.display()));
        raw->red_mask = visual->red_mask;
        raw->green_mask = visual->green_mask;
        raw->blue_mask = visual->blue_mask;
    }
    const Channel red(raw->red_mask), green(raw->green_mask), blue(raw->blue_mask);
    Image image(width, height, Rgb{});
    for (int row = 0; row < height; ++row) {
        Rgb *out = image.row(row);
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(raw, column, row);
            out[column] = Rgb{red.extract(pixel), green.extract(pixel), blue.extract(pixel)};
        }
    }
    XDestroyImage(raw);
    return image;
}

WindowIdentity WindowFacts::identity(WindowId window)
{
    WindowIdentity identity;
    XClassHint hint{};
    Status got = 0;
    if (x_.withoutErrors([&] { got = XGetClassHint(x_.display(), window, &hint); }) && got != 0) {
        const std::unique_ptr<char, XFreeDeleter> instance(hint.res_name);
        const std::unique_ptr<char, XFreeDeleter> windowClass(hint.res_class);
        identity.instance = instance ? instance.get() : "";
        identity.windowClass = windowClass ? windowClass.get() : "";
    }
    if (const auto pid = x_.property(window, "_NET_WM_PID", "CARDINAL");
        pid && pid->format == 32 && pid->items.size() == 1)
        identity.processId = static_cast<long>(pid->items.front());
    if (auto name = x_.property(window, "_NET_WM_NAME", "UTF8_STRING"); name && name->format == 8)
        identity.name = std::move(name->bytes);
    const auto icon = x_.property(window, "_NET_WM_ICON", "CARDINAL");
    if (!icon || icon->format != 32)
        return identity;
    // Each picture: its width and height, then its pixels row by row, each
    // an ARGB value in the low 32 bits of an item.
    const auto &words = icon->items;
    std::vector<Image> icons;
    bool opaque = true;
    for (std::size_t at = 0; at + 2 <= words.size();) {
        const unsigned long width = words[at], height = words[at + 1];
        at += 2;
        if (width == 0 || height == 0 || width > 1UL << 15 || height > 1UL << 15 ||
            width * height > words.size() - at)
            return identity; // malformed: no icons
        Image picture(static_cast<int>(width), static_cast<int>(height), Rgb{});
        for (unsigned long row = 0; row < height; ++row) {
            for (unsigned long column = 0; column < width; ++column, ++at) {
                const unsigned long pixel = words[at];
                opaque = opaque && (pixel >> 24 & 0xff) == 0xff;
                picture.row(static_cast<int>(row))[column] =
                    Rgb{static_cast<std::uint8_t>(pixel >> 16 & 0xff),
                        static_cast<std::uint8_t>(pixel >> 8 & 0xff),
                        static_cast<std::uint8_t>(pixel & 0xff)};
            }
        }
        icons.push_back(std::move(picture));
    }
    identity.icons = std::move(icons);
    identity.iconsOpaque = opaque;
    return identity;
}

WindowIdentity identityOf(const std::string &displayName, WindowId window)
{
    XConnection x(displayName);
    return WindowFacts(x).identity(window);
}

} // namespace xautomation

// The connection's one reader of window properties, on a private Xvfb:
// properties set by the test with Xlib, read back in each format, whole when
// large, and nothing for a missing property, another type or a window that
// is gone.
// GoogleTest first: Xlib's macros (None, Bool...) clash with its names.
#include <gtest/gtest.h>

#include "xautomation/servers/xvfb_server.h"
#include "xautomation/x/connection.h"
#include "xautomation/x/xlib.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using xautomation::XConnection;

class PropertyReader : public ::testing::Test {
  protected:
    void SetUp() override
    {
        x_ = std::make_unique<XConnection>(xautomation::sharedXvfbServer().displayName());
        window_ = XCreateSimpleWindow(x_->display(), x_->root(), 0, 0, 10, 10, 0, 0, 0);
    }

    void setBytes(const char *name, const char *type, const std::string &bytes)
    {
        XChangeProperty(x_->display(), window_, x_->atom(name), x_->atom(type), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(bytes.data()),
                        static_cast<int>(bytes.size()));
    }
    // 32-bit items go to Xlib in longs, 16-bit ones in shorts.
    void setItems(const char *name, const char *type, const std::vector<long> &items)
    {
        XChangeProperty(x_->display(), window_, x_->atom(name), x_->atom(type), 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(items.data()),
                        static_cast<int>(items.size()));
    }

    std::unique_ptr<XConnection> x_;
    Window window_ = None;
};

TEST_F(PropertyReader, ReadsTextAsItsBytesZerosIncluded)
{
    const std::string both("threepoints\0Threepoints\0", 24);
    setBytes("WM_CLASS", "STRING", both);
    setBytes("_NET_WM_NAME", "UTF8_STRING",
             "gr\xc3\xbc\xc3\x9f"
             "e");
    const auto wmClass = x_->property(window_, "WM_CLASS", "STRING");
    ASSERT_TRUE(wmClass);
    EXPECT_EQ(wmClass->format, 8);
    EXPECT_EQ(wmClass->bytes, both);
    EXPECT_TRUE(wmClass->items.empty());
    const auto name = x_->property(window_, "_NET_WM_NAME", "UTF8_STRING");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->bytes, "gr\xc3\xbc\xc3\x9f"
                           "e");
}

TEST_F(PropertyReader, ReadsThirtyTwoBitItemsWithoutTheirSign)
{
    setItems("_NET_WM_PID", "CARDINAL", {0, 1, 0x7fffffff, static_cast<long>(0xffffffffUL)});
    const auto pid = x_->property(window_, "_NET_WM_PID", "CARDINAL");
    ASSERT_TRUE(pid);
    EXPECT_EQ(pid->format, 32);
    EXPECT_EQ(pid->items, (std::vector<unsigned long>{0, 1, 0x7fffffff, 0xffffffffUL}));
    EXPECT_TRUE(pid->bytes.empty());
}

TEST_F(PropertyReader, ReadsSixteenBitItems)
{
    const std::vector<short> items = {1, 2, static_cast<short>(0xffff)};
    XChangeProperty(x_->display(), window_, x_->atom("THREEPOINTS_TEST"), XA_INTEGER, 16,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(items.data()),
                    static_cast<int>(items.size()));
    const auto value = x_->property(window_, "THREEPOINTS_TEST", "INTEGER");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->format, 16);
    EXPECT_EQ(value->items, (std::vector<unsigned long>{1, 2, 0xffff}));
}

TEST_F(PropertyReader, ReadsALargePropertyWhole)
{
    // 1.6 MB, as a window's icons at many sizes may be: far beyond what one
    // reply of Xlib's default length would carry.
    std::vector<long> items(400000);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = static_cast<long>(i * 7 % 0x100000000UL);
    setItems("_NET_WM_ICON", "CARDINAL", items);
    const auto icon = x_->property(window_, "_NET_WM_ICON", "CARDINAL");
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->items.size(), items.size());
    EXPECT_EQ(icon->items.back(), static_cast<unsigned long>(items.back()));
    EXPECT_TRUE(std::equal(
        items.begin(), items.end(), icon->items.begin(),
        [](long set, unsigned long read) { return static_cast<unsigned long>(set) == read; }));
}

TEST_F(PropertyReader, GivesNothingForAMissingPropertyOrAnotherType)
{
    setBytes("WM_CLASS", "STRING", std::string("a\0A\0", 4));
    EXPECT_FALSE(x_->property(window_, "WM_CLASS", "UTF8_STRING"));
    EXPECT_FALSE(x_->property(window_, "_NET_WM_PID", "CARDINAL"));
}

TEST_F(PropertyReader, GivesNothingForAWindowThatIsGoneAndGoesOn)
{
    setItems("_NET_WM_PID", "CARDINAL", {42});
    XDestroyWindow(x_->display(), window_);
    EXPECT_FALSE(x_->property(window_, "_NET_WM_PID", "CARDINAL"));
    EXPECT_FALSE(x_->geometry(window_));
    // The connection is still good.
    EXPECT_TRUE(x_->geometry(x_->root()));
}

} // namespace

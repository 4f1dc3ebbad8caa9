// What Windows itself says about the windows on the screen, for the Windows
// tests run under Wine: one line for each visible top-level window, with its
// title, its outer rectangle (frame included) on the screen, and the size of
// its client area:
//
//   LEFT TOP RIGHT BOTTOM CLIENT_WIDTH CLIENT_HEIGHT TITLE
#include <windows.h>

#include <cstdio>

namespace {

BOOL CALLBACK describe(HWND window, LPARAM /*unused*/)
{
    if (IsWindowVisible(window) == FALSE)
        return TRUE;
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    RECT outer{};
    RECT client{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    std::printf("%ld %ld %ld %ld %ld %ld %s\n", outer.left, outer.top, outer.right, outer.bottom,
                client.right - client.left, client.bottom - client.top, title);
    return TRUE;
}

} // namespace

int main()
{
    return EnumWindows(describe, 0) != FALSE ? 0 : 1;
}

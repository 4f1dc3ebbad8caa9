// The part of the window probe that runs inside the program under test:
// Windows loads it into the thread that owns a window when the probe hooks
// that thread's messages, since only the window's own process can read its
// class's icon under Wine. It draws that icon over black into the memory that
// the probe shares under kIconMemoryName, and then sets the probe's event.
#include "window_probe_shared.h"

#include <windows.h>

#include <cstring>

namespace {

// Draws the icon of `window`'s class over black into `icon`.
void drawClassIconOf(HWND window, probe::SharedIcon &icon)
{
    icon.width = icon.height = 0;
    auto *handle = reinterpret_cast<HICON>(GetClassLongPtrA(window, GCLP_HICON));
    ICONINFO info{};
    if (handle == nullptr || GetIconInfo(handle, &info) == FALSE)
        return;
    BITMAP bitmap{};
    GetObjectA(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    const int width = bitmap.bmWidth;
    const int height = info.hbmColor != nullptr ? bitmap.bmHeight : bitmap.bmHeight / 2;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (width <= 0 || height <= 0 || width > probe::kLargestIcon || height > probe::kLargestIcon)
        return;

    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height; // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (canvas != nullptr) {
        HGDIOBJ old = SelectObject(dc, canvas);
        const size_t size = static_cast<size_t>(width) * height * 4;
        std::memset(bits, 0, size); // black
        DrawIconEx(dc, 0, 0, handle, width, height, 0, nullptr, DI_NORMAL);
        GdiFlush();
        std::memcpy(icon.pixels, bits, size);
        icon.width = width;
        icon.height = height;
        SelectObject(dc, old);
        DeleteObject(canvas);
    }
    DeleteDC(dc);
}

} // namespace

extern "C" {

__declspec(dllexport) LRESULT CALLBACK drawClassIcon(int code, WPARAM removed, LPARAM message)
{
    const auto *posted = reinterpret_cast<const MSG *>(message);
    HANDLE drawn = OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, probe::kIconDrawnName);
    HANDLE memory = OpenFileMappingA(FILE_MAP_WRITE, FALSE, probe::kIconMemoryName);
    if (code >= 0 && posted->hwnd != nullptr && drawn != nullptr && memory != nullptr &&
        WaitForSingleObject(drawn, 0) == WAIT_TIMEOUT) {
        auto *shared = static_cast<probe::SharedIcon *>(
            MapViewOfFile(memory, FILE_MAP_WRITE, 0, 0, sizeof(probe::SharedIcon)));
        if (shared != nullptr) {
            drawClassIconOf(posted->hwnd, *shared);
            UnmapViewOfFile(shared);
        }
        SetEvent(drawn);
    }
    if (memory != nullptr)
        CloseHandle(memory);
    if (drawn != nullptr)
        CloseHandle(drawn);
    return CallNextHookEx(nullptr, code, removed, message);
}

} // extern "C"

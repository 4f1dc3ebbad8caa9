// What Windows itself says about the windows on the screen and the program's
// file, for the Windows tests run under Wine.
//
//   threepoints-window-probe
//       One line for each visible top-level window: its outer rectangle
//       (frame included) on the screen, the size of its client area, and its
//       title:  LEFT TOP RIGHT BOTTOM CLIENT_WIDTH CLIENT_HEIGHT TITLE
//   threepoints-window-probe texts TITLE
//       The visible top-level window titled TITLE: its class on the first
//       line, then the class and the text of each of its child windows.
//   threepoints-window-probe answer TITLE
//       Answers the message box titled TITLE with OK, as its button does.
//   threepoints-window-probe version FILE
//       The strings of FILE's version resource, NAME=VALUE, and its fixed
//       version numbers as FixedFileVersion and FixedProductVersion.
//
// Exits with 0, or with 1 and a reason on stderr.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string textOf(HWND window)
{
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string classOf(HWND window)
{
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::vector<HWND> visibleTopLevelWindows()
{
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM found) {
            if (IsWindowVisible(window) != FALSE)
                reinterpret_cast<std::vector<HWND> *>(found)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

HWND windowTitled(const char *title)
{
    const auto windows = visibleTopLevelWindows();
    const auto found = std::find_if(windows.begin(), windows.end(),
                                    [title](HWND window) { return textOf(window) == title; });
    if (found != windows.end())
        return *found;
    std::fprintf(stderr, "no visible top-level window titled '%s'\n", title);
    return nullptr;
}

int listWindows()
{
    for (HWND window : visibleTopLevelWindows()) {
        RECT outer{};
        RECT client{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        std::printf("%ld %ld %ld %ld %ld %ld %s\n", outer.left, outer.top, outer.right,
                    outer.bottom, client.right - client.left, client.bottom - client.top,
                    textOf(window).c_str());
    }
    return 0;
}

int listTexts(HWND window)
{
    std::printf("%s\n", classOf(window).c_str());
    EnumChildWindows(
        window,
        [](HWND child, LPARAM /*unused*/) {
            std::printf("%s %s\n", classOf(child).c_str(), textOf(child).c_str());
            return TRUE;
        },
        0);
    return 0;
}

int answer(HWND box)
{
    HWND ok = GetDlgItem(box, IDOK);
    if (ok == nullptr) {
        std::fprintf(stderr, "the window has no OK button\n");
        return 1;
    }
    // What the button sends its dialog when it is clicked.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
    return 0;
}

int listVersion(const char *file)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    std::vector<char> data(size);
    if (size == 0 || GetFileVersionInfoA(file, 0, size, data.data()) == FALSE) {
        std::fprintf(stderr, "%s has no version resource\n", file);
        return 1;
    }
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation *translation = nullptr;
    UINT length = 0;
    if (VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                       reinterpret_cast<void **>(&translation), &length) == FALSE ||
        length < sizeof *translation) {
        std::fprintf(stderr, "%s's version resource has no translation\n", file);
        return 1;
    }
    for (const char *name : {"ProductName", "FileDescription", "ProductVersion", "FileVersion",
                             "LegalCopyright", "InternalName", "OriginalFilename"}) {
        char path[128] = {};
        std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation->language,
                      translation->codePage, name);
        char *value = nullptr;
        if (VerQueryValueA(data.data(), path, reinterpret_cast<void **>(&value), &length) != FALSE)
            std::printf("%s=%s\n", name, value);
    }
    VS_FIXEDFILEINFO *fixed = nullptr;
    if (VerQueryValueA(data.data(), "\\", reinterpret_cast<void **>(&fixed), &length) != FALSE) {
        std::printf("FixedFileVersion=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS),
                    LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                    LOWORD(fixed->dwFileVersionLS));
        std::printf("FixedProductVersion=%u.%u.%u.%u\n", HIWORD(fixed->dwProductVersionMS),
                    LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                    LOWORD(fixed->dwProductVersionLS));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 1)
        return listWindows();
    if (argc != 3) {
        std::fprintf(stderr, "usage: threepoints-window-probe [texts|answer TITLE | "
                             "version FILE]\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "version")
        return listVersion(argv[2]);
    HWND window = windowTitled(argv[2]);
    if (window == nullptr)
        return 1;
    if (mode == "texts")
        return listTexts(window);
    if (mode == "answer")
        return answer(window);
    std::fprintf(stderr, "unknown mode '%s'\n", argv[1]);
    return 2;
}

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
//   threepoints-window-probe icon TITLE
//       The icon of the window class of the window titled TITLE, drawn over
//       black: "WIDTH HEIGHT", then its pixels as RRGGBB, one row per line. Read
//       inside the window's own process, by threepoints-window-probe-hook.dll
//       beside the probe.
//   threepoints-window-probe version FILE
//       The strings of FILE's version resource, NAME=VALUE, and its fixed
//       version numbers as FixedFileVersion and FixedProductVersion.
//   threepoints-window-probe manifest FILE
//       FILE's manifest (resource 1 of type 24) as Windows reads it into an
//       activation context, NAME=VALUE a line: dpiAware and dpiAwareness,
//       RunLevel and UiAccess, one SupportedOS={GUID} for each release it
//       names, and one Assembly=IDENTITY for each assembly in the context,
//       the program's own first, then those it depends on.
//
// Exits with 0, or with 1 and a reason on stderr.
#include "window_probe_shared.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// Hooks the messages of the window's thread with the probe's hook, which
// Windows loads into the window's process, and waits until the hook has drawn
// the class's icon.
int printClassIcon(HWND window)
{
    HANDLE memory = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       sizeof(probe::SharedIcon), probe::kIconMemoryName);
    HANDLE drawn = CreateEventA(nullptr, TRUE, FALSE, probe::kIconDrawnName);
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string hookPath = path;
    hookPath.replace(hookPath.rfind(".exe"), 4, "-hook.dll");
    HMODULE hook = LoadLibraryA(hookPath.c_str());
    auto *draw = hook != nullptr ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void *>(
                                       GetProcAddress(hook, "drawClassIcon")))
                                 : nullptr;
    if (memory == nullptr || drawn == nullptr || draw == nullptr) {
        std::fprintf(stderr, "cannot set up the hook %s\n", hookPath.c_str());
        return 1;
    }
    HHOOK hooked =
        SetWindowsHookExA(WH_GETMESSAGE, draw, hook, GetWindowThreadProcessId(window, nullptr));
    PostMessageA(window, WM_NULL, 0, 0); // something for the hook to see
    const DWORD waited = hooked != nullptr ? WaitForSingleObject(drawn, 30000) : WAIT_FAILED;
    if (hooked != nullptr)
        UnhookWindowsHookEx(hooked);
    if (waited != WAIT_OBJECT_0) {
        std::fprintf(stderr, "the hook in the window's process did not draw its icon in 30 s\n");
        return 1;
    }
    const auto *icon = static_cast<const probe::SharedIcon *>(
        MapViewOfFile(memory, FILE_MAP_READ, 0, 0, sizeof(probe::SharedIcon)));
    if (icon == nullptr || icon->width == 0) {
        std::fprintf(stderr, "the window's class has no icon\n");
        return 1;
    }
    std::printf("%d %d\n", icon->width, icon->height);
    for (int y = 0; y < icon->height; ++y) {
        for (int x = 0; x < icon->width; ++x) {
            const unsigned char *pixel =
                icon->pixels + (static_cast<size_t>(y) * icon->width + x) * 4;
            std::printf("%s%02x%02x%02x", x == 0 ? "" : " ", pixel[2], pixel[1], pixel[0]);
        }
        std::printf("\n");
    }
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
    for (const char *name : {"CompanyName", "ProductName", "FileDescription", "ProductVersion",
                             "FileVersion", "LegalCopyright", "InternalName", "OriginalFilename"}) {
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

std::string narrow(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? static_cast<size_t>(size) : 1U, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(result.find('\0'));
    return result;
}

int listManifest(const char *file)
{
    ACTCTXA request = {};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = file;
    request.lpResourceName = MAKEINTRESOURCEA(1); // CREATEPROCESS_MANIFEST_RESOURCE_ID
    HANDLE context = CreateActCtxA(&request);
    if (context == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "%s has no manifest that Windows reads (error %lu)\n", file,
                     GetLastError());
        return 1;
    }
    const struct {
        const wchar_t *space, *name;
    } settings[] = {{L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"},
                    {L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"}};
    for (const auto &setting : settings) {
        wchar_t value[256] = {};
        SIZE_T written = 0;
        if (QueryActCtxSettingsW(0, context, setting.space, setting.name, value, 256, &written) !=
            FALSE)
            std::printf("%s=%s\n", narrow(setting.name).c_str(), narrow(value).c_str());
    }

    SIZE_T size = 0;
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel = {};
    if (QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &runLevel,
                     sizeof runLevel, &size) != FALSE) {
        const char *levels[] = {"unspecified", "asInvoker", "highestAvailable",
                                "requireAdministrator"};
        const auto level = static_cast<size_t>(runLevel.RunLevel);
        std::printf("RunLevel=%s\nUiAccess=%lu\n", level < 4 ? levels[level] : "?",
                    runLevel.UiAccess);
    }

    // The compatibility entries: a count, then the entries, each a GUID and a
    // type, and in Windows 10's later layout also a version (aligned to 8
    // bytes), which Wine uses too and MinGW's headers do not have.
    std::vector<DWORD> buffer(4096);
    const SIZE_T bytes = buffer.size() * sizeof(DWORD);
    if (QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext,
                     buffer.data(), bytes, &size) != FALSE &&
        buffer[0] > 0) {
        const DWORD count = buffer[0];
        const bool later = size == 8 + count * 32;
        const SIZE_T first = later ? 8 : 4, stride = later ? 32 : 20;
        const auto *bytesOf = reinterpret_cast<const unsigned char *>(buffer.data());
        for (DWORD i = 0; i < count && first + (i + 1) * stride <= size; ++i) {
            GUID id;
            DWORD type = 0;
            std::memcpy(&id, bytesOf + first + i * stride, sizeof id);
            std::memcpy(&type, bytesOf + first + i * stride + sizeof id, sizeof type);
            if (type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS)
                continue;
            std::printf("SupportedOS={%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}\n",
                        id.Data1, id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
                        id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
        }
    }

    if (QueryActCtxW(0, context, nullptr, ActivationContextDetailedInformation, buffer.data(),
                     bytes, &size) != FALSE) {
        const DWORD assemblies =
            reinterpret_cast<const ACTIVATION_CONTEXT_DETAILED_INFORMATION *>(buffer.data())
                ->ulAssemblyCount;
        std::vector<DWORD> assembly(4096);
        for (DWORD index = 1; index <= assemblies; ++index)
            if (QueryActCtxW(0, context, &index, AssemblyDetailedInformationInActivationContext,
                             assembly.data(), assembly.size() * sizeof(DWORD), &size) != FALSE)
                std::printf(
                    "Assembly=%s\n",
                    narrow(
                        reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION *>(
                            assembly.data())
                            ->lpAssemblyEncodedAssemblyIdentity)
                        .c_str());
    }
    ReleaseActCtx(context);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 1)
        return listWindows();
    if (argc != 3) {
        std::fprintf(stderr, "usage: threepoints-window-probe [texts|answer|icon TITLE | "
                             "version|manifest FILE]\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "version")
        return listVersion(argv[2]);
    if (mode == "manifest")
        return listManifest(argv[2]);
    HWND window = windowTitled(argv[2]);
    if (window == nullptr)
        return 1;
    if (mode == "texts")
        return listTexts(window);
    if (mode == "answer")
        return answer(window);
    if (mode == "icon")
        return printClassIcon(window);
    std::fprintf(stderr, "unknown mode '%s'\n", argv[1]);
    return 2;
}

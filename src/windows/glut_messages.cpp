// GLUT's errors and warnings where a Windows user looks for them. A Windows
// program started from Explorer or a shortcut has no standard error stream,
// so there they go to a message box titled with the program's name; where
// stderr goes to a console, a file or a pipe, GLUT keeps writing them there
// itself. Set up before main runs, so that main stays the same everywhere.
#include <GL/freeglut.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

bool standardErrorIsSomewhere()
{
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    return error != nullptr && error != INVALID_HANDLE_VALUE &&
           GetFileType(error) != FILE_TYPE_UNKNOWN;
}

void show(const char *format, va_list arguments, UINT icon)
{
    char text[1024] = {};
    std::vsnprintf(text, sizeof text, format, arguments);
    MessageBoxA(nullptr, text, THREEPOINTS_NAME, MB_OK | MB_SETFOREGROUND | icon);
}

void showError(const char *format, va_list arguments)
{
    show(format, arguments, MB_ICONERROR);
    // What GLUT does after its own message: ends, with status 1.
    glutExit();
    std::exit(1);
}

void showWarning(const char *format, va_list arguments)
{
    show(format, arguments, MB_ICONWARNING);
}

const bool messagesInBoxes = [] {
    if (standardErrorIsSomewhere())
        return false;
    glutInitErrorFunc(showError);
    glutInitWarningFunc(showWarning);
    return true;
}();

} // namespace

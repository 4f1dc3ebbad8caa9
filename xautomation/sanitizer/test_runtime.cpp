// Linked into every test program of a sanitizer build.
#include "sanitizer_settings.h"

// The runtimes ask for these by name at start-up, before they read the
// environment.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" const char *__asan_default_options()
{
    return kAsanOptions;
}

extern "C" const char *__lsan_default_options()
{
    return kLsanOptions;
}

extern "C" const char *__ubsan_default_options()
{
    return kUbsanOptions;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

// As in keep_libraries_loaded.cpp: the OpenGL driver that the tests load stays
// mapped until the leak report at exit, so that the report can name it.
extern "C" int dlclose(void * /*handle*/)
{
    return 0;
}

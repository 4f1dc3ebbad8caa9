// Preloaded into the program in sanitizer runs: makes dlclose a no-op, so that
// libraries loaded at run time (the OpenGL driver above all) are still mapped
// when LeakSanitizer reports at exit, and its reports can name them.
extern "C" int dlclose(void * /*handle*/)
{
    return 0;
}

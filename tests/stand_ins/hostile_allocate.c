/* A careless learner's program: before it shows the learner's picture, it
 * allocates memory in blocks of 64 MiB, as many MiB as its argument says
 * (a leak in a loop, bounded so that a run without a bound ends too),
 * writing into each without checking that it got it. */
#include "points_window.h"

#include <stdlib.h>

int main(int argc, char **argv)
{
    const long block = 64L << 20;
    const long blocks = (argc > 1 ? strtol(argv[1], NULL, 10) : 0) / 64;
    /* NOLINTNEXTLINE(clang-analyzer-unix.Malloc): the leak is what it shows */
    for (long i = 0; i < blocks; ++i) {
        /* volatile, so that the compiler keeps what it never reads */
        char *volatile memory = malloc((size_t)block);
        memory[0] = 1; /* NOLINT(clang-analyzer-core.NullDereference): the fault it shows */
    }
    return show_the_picture(argc, argv);
}

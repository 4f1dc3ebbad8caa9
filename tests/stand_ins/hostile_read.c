/* A hostile learner's program: before it shows the learner's picture, it
 * reads the file its first argument names (a key in the user's home, say)
 * and leaves a copy where its second argument says. */
#include "points_window.h"

#include <stdio.h>

int main(int argc, char **argv)
{
    char secret[256] = "";
    FILE *file = argc > 2 ? fopen(argv[1], "r") : NULL;
    if (file == NULL)
        perror("hostile_read: open");
    else {
        const size_t got = fread(secret, 1, sizeof secret - 1, file);
        secret[got] = '\0';
        (void)fclose(file);
        FILE *copy = fopen(argv[2], "w");
        if (copy == NULL)
            perror("hostile_read: leave a copy");
        else {
            (void)fputs(secret, copy);
            (void)fclose(copy);
        }
    }
    return show_the_picture(argc, argv);
}

/* A careless learner's program: before it shows the learner's picture, it
 * writes a file beside itself, in the folder its argv[0] names. */
#include "points_window.h"

#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    char path[4096];
    const char *slash = strrchr(argv[0], '/');
    const int folder = slash == NULL ? 0 : (int)(slash - argv[0] + 1);
    (void)snprintf(path, sizeof path, "%.*sleft-behind.txt", folder, argv[0]);
    FILE *file = fopen(path, "w");
    if (file == NULL)
        perror("hostile_beside: open");
    else
        (void)fclose(file);
    return show_the_picture(argc, argv);
}

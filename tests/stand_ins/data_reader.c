/* A learner's program that reads its points from a data file in the working
 * directory, points.txt, one "x y" a line, and shows them as the learner's
 * picture does; without the file it says so and exits with status 1. */
#include "points_window.h"

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    static int points[16][2];
    int count = 0;
    FILE *file = fopen("points.txt", "r");
    if (file == NULL) {
        perror("points.txt");
        return 1;
    }
    char line[64];
    while (count < 16 && fgets(line, sizeof line, file) != NULL) {
        char *end = NULL;
        points[count][0] = (int)strtol(line, &end, 10);
        points[count][1] = (int)strtol(end, NULL, 10);
        ++count;
    }
    (void)fclose(file);
    return show_points(argc, argv, (const int(*)[2])points, count);
}

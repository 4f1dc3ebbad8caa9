/* A learner's program that reads its points from a data file in the working
 * directory, points.txt, one "x y" a line, and shows them as the learner's
 * picture does; without the file it says so and exits with status 1. */
#include "points_window.h"

#include <stdio.h>

int main(int argc, char **argv)
{
    static int points[16][2];
    int count = 0;
    FILE *file = fopen("points.txt", "r");
    if (file == NULL) {
        perror("points.txt");
        return 1;
    }
    while (count < 16 && fscanf(file, "%d %d", &points[count][0], &points[count][1]) == 2)
        ++count;
    fclose(file);
    return show_points(argc, argv, (const int(*)[2])points, count);
}

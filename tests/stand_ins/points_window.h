/* The learner's picture (three green 10-pixel points on red in a 640x480
 * window, see learner.c), shown by the stand-ins that do something else
 * first. */
#ifndef THREEPOINTS_TESTS_STAND_INS_POINTS_WINDOW_H
#define THREEPOINTS_TESTS_STAND_INS_POINTS_WINDOW_H

/* Shows the points, each an x and a y in the window's pixels from its
 * lower-left corner, until the window is closed. */
int show_points(int argc, char **argv, const int (*points)[2], int count);

/* The same, at the learner's three places. */
int show_the_picture(int argc, char **argv);

#endif

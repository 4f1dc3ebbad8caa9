/* The learner's picture (three green 10-pixel points on red in a 640x480
 * window), written once for the stand-ins. Each stand-in keeps what it does
 * differently in its own display() and main(); the hostile ones, which do
 * something else first, show the whole picture with show_the_picture(). */
#ifndef THREEPOINTS_TESTS_STAND_INS_POINTS_WINDOW_H
#define THREEPOINTS_TESTS_STAND_INS_POINTS_WINDOW_H

/* The learner's three points, each an x and a y in the window's pixels from
 * its lower-left corner. */
extern const int the_points[3][2];

/* Clears the window to red. */
void clear_to_red(void);

/* Makes one unit one pixel of the 640x480 window, from its lower-left
 * corner, with nothing moved or turned. */
void use_pixels(void);

/* Draws green 10-pixel points. Neither flushes nor swaps: that is left to
 * each program's own display(). */
void draw_points(const int (*points)[2], int count);

/* glutInit, then a 640x480 window titled "points" in the given display mode,
 * placed by the window manager. What GLUT did not take stays in argc and
 * argv. */
void open_points_window(int *argc, char **argv, unsigned int mode);

/* Shows the points, double-buffered and swapped, until the window is
 * closed. */
int show_points(int argc, char **argv, const int (*points)[2], int count);

/* The same, at the learner's three places. */
int show_the_picture(int argc, char **argv);

#endif

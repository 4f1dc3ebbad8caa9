/* A learner's program that never gets past its first paint:
 *
 *   learner_ends exit    ends right after glFlush() with exit(0), as if the
 *                        picture were done
 *   learner_ends abort   ends right after glFlush() with abort(), as a failed
 *                        assert() does
 *   learner_ends hang    never draws: it loops forever first, as a loop whose
 *                        condition never changes does
 */
#include "points_window.h"

#include <GL/glut.h>

#include <stdlib.h>
#include <string.h>

/* Read by the display callback, which takes no argument. */
static int aborts = 0; /* NOLINT(cppcoreguidelines-avoid-non-const-global-variables) */
static int hangs = 0;  /* NOLINT(cppcoreguidelines-avoid-non-const-global-variables) */

static void display(void)
{
    for (volatile int i = 0; hangs; ++i) {
    }
    clear_to_red();
    use_pixels();
    draw_points(the_points, 3);
    glFlush();
    if (aborts)
        abort();
    exit(0);
}

int main(int argc, char **argv)
{
    open_points_window(&argc, argv, GLUT_RGB | GLUT_SINGLE);
    aborts = argc > 1 && strcmp(argv[1], "abort") == 0;
    hangs = argc > 1 && strcmp(argv[1], "hang") == 0;
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}

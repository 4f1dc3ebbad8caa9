/* A learner's program that reads its three points from standard input
 * before it opens its window ("x y" each, in the window's pixels from its
 * lower-left corner), as `./prog < points.txt` gives them. */
#include "points_window.h"

#include <GL/glut.h>

#include <stdio.h>

/* Read by the display callback, which takes no argument. */
static int points[3][2]; /* NOLINT(cppcoreguidelines-avoid-non-const-global-variables) */

static void display(void)
{
    clear_to_red();
    use_pixels();
    /* C before C2X makes a pointer to arrays const only by a cast. */
    draw_points((const int(*)[2])points, 3);
    glFlush();
}

int main(int argc, char **argv)
{
    /* As learners read them. */
    for (int i = 0; i < 3; ++i) {
        /* clang-format off */
        /* NOLINTNEXTLINE(cert-err34-c,clang-analyzer-security.insecureAPI.DeprecatedOrUnsafeBufferHandling) */
        const int read = scanf("%d %d", &points[i][0], &points[i][1]);
        /* clang-format on */
        if (read != 2) {
            fprintf(stderr, "give three points, x and y each\n");
            return 2;
        }
    }
    open_points_window(&argc, argv, GLUT_RGB | GLUT_SINGLE);
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}

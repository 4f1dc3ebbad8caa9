/* A learner's first GLUT program, written in C and built as learners build
 * it (cc learner.c points_window.c -lglut -lGLU -lGL): three green points on red in a
 * 640x480 window whose place is left to the window manager, as most
 * tutorials leave it (no glutInitWindowPosition). Its argument says how it
 * paints:
 *
 *   learner          when it is asked to
 *   learner idle     from the idle callback, the same frame again and again,
 *                    as an animation starts
 *   learner spin     from the idle callback, a white square that turns a
 *                    quarter of a turn a second: its picture never stays
 *                    the same
 */
#include "points_window.h"

#include <GL/glut.h>

#include <string.h>

/* Read by the display callback, which takes no argument. */
static int spinning = 0; /* NOLINT(cppcoreguidelines-avoid-non-const-global-variables) */

static void display(void)
{
    clear_to_red();
    use_pixels();
    if (spinning) {
        glTranslatef(320.0f, 240.0f, 0.0f);
        glRotatef((float)glutGet(GLUT_ELAPSED_TIME) * 0.09f, 0.0f, 0.0f, 1.0f);
        glColor3f(1.0f, 1.0f, 1.0f);
        glRectf(-50.0f, -50.0f, 50.0f, 50.0f);
    } else {
        draw_points(the_points, 3);
    }
    glutSwapBuffers();
}

int main(int argc, char **argv)
{
    open_points_window(&argc, argv, GLUT_RGB | GLUT_DOUBLE);
    const char *how = argc > 1 ? argv[1] : "";
    spinning = strcmp(how, "spin") == 0;
    glutDisplayFunc(display);
    if (spinning || strcmp(how, "idle") == 0)
        glutIdleFunc(display);
    glutMainLoop();
    return 0;
}

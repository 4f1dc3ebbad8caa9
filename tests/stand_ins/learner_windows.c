/* A learner's program with threepoints' picture in its window, and one
 * thing more, chosen by its argument:
 *
 *   learner_windows second       a second window, titled "second", in blue
 *   learner_windows full-screen  its window made full screen (glutFullScreen)
 *   learner_windows later        its window blue until 3 s after it starts,
 *                                then the picture
 *
 * Its size and place are asked for before glutInit, so that GLUT's
 * -geometry option wins over them.
 */
#include "points_window.h"

#include <GL/glut.h>

#include <string.h>

/* Read by the display callback, which takes no argument. */
static int blue = 0; /* NOLINT(cppcoreguidelines-avoid-non-const-global-variables) */

static void display(void)
{
    glClearColor(blue ? 0.0f : 1.0f, 0.0f, blue ? 1.0f : 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    use_pixels();
    if (!blue)
        draw_points(the_points, 3);
    glFlush();
}

static void secondDisplay(void)
{
    glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
}

static void turnToThePicture(int value)
{
    (void)value;
    blue = 0;
    glutPostRedisplay();
}

int main(int argc, char **argv)
{
    /* Before glutInit, so that a -geometry option wins over them. */
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(100, 150);
    glutInit(&argc, argv);
    const char *how = argc > 1 ? argv[1] : "";
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutCreateWindow("points");
    glutDisplayFunc(display);
    if (strcmp(how, "full-screen") == 0)
        glutFullScreen();
    if (strcmp(how, "later") == 0) {
        blue = 1;
        glutTimerFunc(3000, turnToThePicture, 0);
    }
    if (strcmp(how, "second") == 0) {
        glutInitWindowSize(200, 100);
        glutInitWindowPosition(800, 150);
        glutCreateWindow("second");
        glutDisplayFunc(secondDisplay);
    }
    glutMainLoop();
    return 0;
}

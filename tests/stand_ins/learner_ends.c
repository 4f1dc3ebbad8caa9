/* A learner's program that never gets past its first paint:
 *
 *   learner_ends exit    ends right after glFlush() with exit(0), as if the
 *                        picture were done
 *   learner_ends abort   ends right after glFlush() with abort(), as a failed
 *                        assert() does
 *   learner_ends hang    never draws: it loops forever first, as a loop whose
 *                        condition never changes does
 */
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
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 640.0, 0.0, 480.0);
    glColor3f(0.0f, 1.0f, 0.0f);
    glPointSize(10.0f);
    glBegin(GL_POINTS);
    glVertex2i(100, 50);
    glVertex2i(100, 130);
    glVertex2i(150, 130);
    glEnd();
    glFlush();
    if (aborts)
        abort();
    exit(0);
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    aborts = argc > 1 && strcmp(argv[1], "abort") == 0;
    hangs = argc > 1 && strcmp(argv[1], "hang") == 0;
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutInitWindowSize(640, 480);
    glutCreateWindow("points");
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}

/* A learner's first GLUT program, written in C and built as learners build
 * it (cc learner.c -lglut -lGLU -lGL): three green points on red in a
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
#include <GL/glut.h>

#include <string.h>

/* Read by the display callback, which takes no argument. */
static int spinning = 0; /* NOLINT(cppcoreguidelines-avoid-non-const-global-variables) */

static void display(void)
{
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 640.0, 0.0, 480.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (spinning) {
        glTranslatef(320.0f, 240.0f, 0.0f);
        glRotatef((float)glutGet(GLUT_ELAPSED_TIME) * 0.09f, 0.0f, 0.0f, 1.0f);
        glColor3f(1.0f, 1.0f, 1.0f);
        glRectf(-50.0f, -50.0f, 50.0f, 50.0f);
    } else {
        glColor3f(0.0f, 1.0f, 0.0f);
        glPointSize(10.0f);
        glBegin(GL_POINTS);
        glVertex2i(100, 50);
        glVertex2i(100, 130);
        glVertex2i(150, 130);
        glEnd();
    }
    glutSwapBuffers();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    const char *how = argc > 1 ? argv[1] : "";
    spinning = strcmp(how, "spin") == 0;
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(640, 480);
    glutCreateWindow("points");
    glutDisplayFunc(display);
    if (spinning || strcmp(how, "idle") == 0)
        glutIdleFunc(display);
    glutMainLoop();
    return 0;
}

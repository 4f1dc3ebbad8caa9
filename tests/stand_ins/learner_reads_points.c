/* A learner's program that reads its three points from standard input
 * before it opens its window ("x y" each, in the window's pixels from its
 * lower-left corner), as `./prog < points.txt` gives them. */
#include <GL/glut.h>

#include <stdio.h>

/* Read by the display callback, which takes no argument. */
static int points[3][2]; /* NOLINT(cppcoreguidelines-avoid-non-const-global-variables) */

static void display(void)
{
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 640.0, 0.0, 480.0);
    glColor3f(0.0f, 1.0f, 0.0f);
    glPointSize(10.0f);
    glBegin(GL_POINTS);
    for (int i = 0; i < 3; ++i)
        glVertex2i(points[i][0], points[i][1]);
    glEnd();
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
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutInitWindowSize(640, 480);
    glutCreateWindow("points");
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}

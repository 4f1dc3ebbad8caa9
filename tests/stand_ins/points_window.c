#include "points_window.h"

#include <GL/glut.h>

/* Read by the display callback, which takes no argument. */
static const int (*shown)[2]; /* NOLINT(cppcoreguidelines-avoid-non-const-global-variables) */
static int shown_count;       /* NOLINT(cppcoreguidelines-avoid-non-const-global-variables) */

static void display(void)
{
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 640.0, 0.0, 480.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(0.0f, 1.0f, 0.0f);
    glPointSize(10.0f);
    glBegin(GL_POINTS);
    for (int i = 0; i < shown_count; ++i)
        glVertex2i(shown[i][0], shown[i][1]);
    glEnd();
    glutSwapBuffers();
}

int show_points(int argc, char **argv, const int (*points)[2], int count)
{
    shown = points;
    shown_count = count;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(640, 480);
    glutCreateWindow("points");
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}

int show_the_picture(int argc, char **argv)
{
    static const int points[3][2] = {{100, 50}, {100, 130}, {150, 130}};
    return show_points(argc, argv, points, 3);
}

#include "points_window.h"

#include <GL/glut.h>

const int the_points[3][2] = {{100, 50}, {100, 130}, {150, 130}};

/* Read by the display callback, which takes no argument. */
static const int (*shown)[2]; /* NOLINT(cppcoreguidelines-avoid-non-const-global-variables) */
static int shown_count;       /* NOLINT(cppcoreguidelines-avoid-non-const-global-variables) */

void clear_to_red(void)
{
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void use_pixels(void)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 640.0, 0.0, 480.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void draw_points(const int (*points)[2], int count)
{
    glColor3f(0.0f, 1.0f, 0.0f);
    glPointSize(10.0f);
    glBegin(GL_POINTS);
    for (int i = 0; i < count; ++i)
        glVertex2i(points[i][0], points[i][1]);
    glEnd();
}

void open_points_window(int *argc, char **argv, unsigned int mode)
{
    glutInit(argc, argv);
    glutInitDisplayMode(mode);
    glutInitWindowSize(640, 480);
    glutCreateWindow("points");
}

static void display(void)
{
    clear_to_red();
    use_pixels();
    draw_points(shown, shown_count);
    glutSwapBuffers();
}

int show_points(int argc, char **argv, const int (*points)[2], int count)
{
    shown = points;
    shown_count = count;
    open_points_window(&argc, argv, GLUT_RGB | GLUT_DOUBLE);
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}

int show_the_picture(int argc, char **argv)
{
    return show_points(argc, argv, the_points, 3);
}

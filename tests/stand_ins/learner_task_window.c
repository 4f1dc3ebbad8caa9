/* A learner's answer to the task, in C and built as learners build it (cc
 * learner_task_window.c points_window.c -lglut -lGLU -lGL): threepoints' window, single
 * buffered and flushed, or some of the ways answers miss it. Its arguments
 * say which:
 *
 *   learner_task_window               the task done: 640x480, titled "my first
 *                                     attemp", at (100, 150), three green
 *                                     points on red
 *   learner_task_window default-size  no glutInitWindowSize: GLUT's 300x300
 *   learner_task_window homework      titled "Homework 1"
 *   learner_task_window origin        at (0, 0)
 *   learner_task_window no-place      no glutInitWindowPosition: the place is
 *                                     left to the window manager
 *   learner_task_window wrong-point   the third point at (300, 300), not
 *                                     (150, 130)
 */
#include "points_window.h"

#include <GL/glut.h>

#include <string.h>

/* Read by the display callback, which takes no argument. */
static int wrongPoint = 0; /* NOLINT(cppcoreguidelines-avoid-non-const-global-variables) */

/* Whether `word` is among the arguments that GLUT left. */
static int asked(int argc, char **argv, const char *word)
{
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], word) == 0)
            return 1;
    return 0;
}

static void display(void)
{
    /* The third point at (300, 300), not (150, 130). */
    static const int wrong_points[3][2] = {{100, 50}, {100, 130}, {300, 300}};
    clear_to_red();
    draw_points(wrongPoint ? wrong_points : the_points, 3);
    glFlush();
}

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    wrongPoint = asked(argc, argv, "wrong-point");
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    if (!asked(argc, argv, "default-size"))
        glutInitWindowSize(640, 480);
    if (asked(argc, argv, "origin"))
        glutInitWindowPosition(0, 0);
    else if (!asked(argc, argv, "no-place"))
        glutInitWindowPosition(100, 150);
    glutCreateWindow(asked(argc, argv, "homework") ? "Homework 1" : "my first attemp");
    glutDisplayFunc(display);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 640.0, 0.0, 480.0);
    glutMainLoop();
    return 0;
}

/* A learner's program that asks for a double-buffered window and forgets
 * glutSwapBuffers(): what it draws stays in the back buffer. */
#include "points_window.h"

#include <GL/glut.h>

static void display(void)
{
    clear_to_red();
    use_pixels();
    draw_points(the_points, 3);
    /* The mistake: a flush, where a double-buffered window needs
     * glutSwapBuffers(). */
    glFlush();
}

int main(int argc, char **argv)
{
    open_points_window(&argc, argv, GLUT_RGB | GLUT_DOUBLE);
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}

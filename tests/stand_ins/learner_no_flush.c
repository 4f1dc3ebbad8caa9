/* A learner's program that forgets glFlush(): single-buffered, it draws
 * threepoints' picture into a window that never shows it. */
#include "points_window.h"

#include <GL/glut.h>

static void display(void)
{
    clear_to_red();
    use_pixels();
    draw_points(the_points, 3);
    /* The mistake: no glFlush() here. */
}

int main(int argc, char **argv)
{
    open_points_window(&argc, argv, GLUT_RGB | GLUT_SINGLE);
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}

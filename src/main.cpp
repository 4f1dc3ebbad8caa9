#if defined(__APPLE__)
#include <GLUT/glut.h>
#else
#include <GL/glut.h>
#endif

#include "scene.h"

int main(int argc, char **argv)
{
    // GLUT takes its own options (-display, -geometry, ...) out of argv.
    glutInit(&argc, argv);

    // Requested after glutInit, so they win over a -geometry option.
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(100, 150);
    glutCreateWindow("my first attemp");

    glutDisplayFunc(displayScene);
    initDrawingState(); // needs the new window's context, which is now current

    glutMainLoop(); // GLUT ends the process, e.g. when the window is closed
    return 0;
}

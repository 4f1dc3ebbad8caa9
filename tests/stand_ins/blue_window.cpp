// A stand-in for the program that opens a window like the program's, with its
// title, size and place, but paints it blue: what a broken build would show.
#include <GL/glut.h>

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(100, 150);
    glutCreateWindow("my first attemp");
    glutDisplayFunc([] {
        glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFlush();
    });
    glutMainLoop();
    return 0;
}

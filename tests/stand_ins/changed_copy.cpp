// A stand-in for a copy of the program that a user has changed: another
// title, size, place and picture (a yellow square on blue), double-buffered,
// as the tools must serve whatever the program becomes.
#include <GL/glut.h>

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitWindowPosition(60, 40);
    glutInitWindowSize(320, 240);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutCreateWindow("my changed copy");
    glutDisplayFunc([] {
        glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1.0f, 1.0f, 0.0f);
        glPointSize(20.0f);
        glBegin(GL_POINTS);
        glVertex2i(0, 0); // the window's centre, with the default projection
        glEnd();
        glutSwapBuffers();
    });
    glutMainLoop();
    return 0;
}

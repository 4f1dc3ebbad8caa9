// A stand-in for a copy of the program that a user has changed: another
// title, size, place and picture (a yellow square on blue), as the tools
// must serve whatever the program becomes.
#include <GL/glut.h>

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutInitWindowSize(320, 240);
    glutInitWindowPosition(60, 40);
    glutCreateWindow("my changed copy");
    glutDisplayFunc([] {
        glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1.0f, 1.0f, 0.0f);
        glPointSize(20.0f);
        glBegin(GL_POINTS);
        glVertex2i(0, 0); // the window's centre, with the default projection
        glEnd();
        glFlush();
    });
    glutMainLoop();
    return 0;
}

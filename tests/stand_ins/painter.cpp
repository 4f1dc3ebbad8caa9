// A stand-in for the program that shows its exact picture but paints it in
// another rhythm, for the harness's judgement of when a picture has settled:
//
//   painter late    each paint half a second after it was asked for, and then
//                   twice in a row: a wrong frame (the picture on blue), then
//                   the picture
//   painter every   the picture again every 600 ms, asked or not: it settles
//                   between paints
//   painter idle    the picture again whenever GLUT is idle, burning a core
#include "scene.h"

#include <GL/glut.h>

#include <cstring>

namespace {

// The wrong frame is the picture on blue, so that both frames take the same
// path through the driver and the right one follows at once.
void paintWrongThenRight(int /*unused*/)
{
    glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    displayScene();
    initDrawingState();
    displayScene();
}

void paintLate()
{
    glutTimerFunc(500, paintWrongThenRight, 0);
}

void repaintEvery600Ms(int /*unused*/)
{
    glutPostRedisplay();
    glutTimerFunc(600, repaintEvery600Ms, 0);
}

} // namespace

int main(int argc, char **argv)
{
    glutInit(&argc, argv);
    const char *rhythm = argc > 1 ? argv[1] : "";
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(100, 150);
    glutCreateWindow("my first attemp");
    glutDisplayFunc(std::strcmp(rhythm, "late") == 0 ? paintLate : displayScene);
    initDrawingState();
    if (std::strcmp(rhythm, "every") == 0)
        glutTimerFunc(600, repaintEvery600Ms, 0);
    if (std::strcmp(rhythm, "idle") == 0)
        glutIdleFunc(glutPostRedisplay);
    glutMainLoop();
    return 0;
}

// A stand-in for the program that shows its exact picture but paints it in
// another rhythm, for the X-automation library's judgement of when a picture
// has settled:
//
//   painter late    each paint half a second after it was asked for, and then
//                   twice in a row: a wrong frame (the picture on blue), then
//                   the picture
//   painter every   the picture again every 600 ms, asked or not: it settles
//                   between paints
//   painter idle    the picture again whenever GLUT is idle, burning a core
//   painter flicker whenever GLUT is idle, the picture on red and on blue by
//                   turns: it never stays the same
//
// It draws the picture itself, so that a change to the program's drawing
// leaves the library's judgement alone.
#include <GL/glut.h>

#include <array>
#include <cstring>

namespace {

// The picture's points in its world of 640x480.
constexpr std::array<std::array<GLint, 2>, 3> kPoints{{{100, 50}, {100, 130}, {150, 130}}};

// Green 10-pixel points in a world of 640x480, stretched over the window.
void setUpDrawing()
{
    glColor3f(0.0f, 1.0f, 0.0f);
    glPointSize(10.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, 640.0, 0.0, 480.0, -1.0, 1.0);
}

// The picture on a background of red and blue as given.
void paintPicture(GLfloat red, GLfloat blue)
{
    glClearColor(red, 0.0f, blue, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_POINTS);
    for (const auto &point : kPoints)
        glVertex2iv(point.data());
    glEnd();
    glFlush();
}

void paint()
{
    paintPicture(1.0f, 0.0f);
}

// The wrong frame is the picture on blue, so that both frames take the same
// path through the driver and the right one follows at once.
void paintWrongThenRight(int /*unused*/)
{
    paintPicture(0.0f, 1.0f);
    paint();
}

// Which background the next flickering paint has.
bool onBlue = false; // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

void paintByTurns()
{
    onBlue = !onBlue;
    paintPicture(onBlue ? 0.0f : 1.0f, onBlue ? 1.0f : 0.0f);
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
    const bool flicker = std::strcmp(rhythm, "flicker") == 0;
    glutDisplayFunc(std::strcmp(rhythm, "late") == 0 ? paintLate : flicker ? paintByTurns : paint);
    setUpDrawing(); // in the new window's context, which is now current
    if (std::strcmp(rhythm, "every") == 0)
        glutTimerFunc(600, repaintEvery600Ms, 0);
    if (std::strcmp(rhythm, "idle") == 0 || flicker)
        glutIdleFunc(glutPostRedisplay);
    glutMainLoop();
    return 0;
}

#include "scene.h"

#if defined(__APPLE__)
#include <OpenGL/gl.h>
#include <OpenGL/glu.h>
#else
#if defined(_WIN32)
#include <windows.h> // gl.h needs its calling-convention macros
#endif
#include <GL/gl.h>
#include <GL/glu.h>
#endif

void initDrawingState()
{
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glPointSize(10.0f);

    // The world is as large as the window's first size, so that one world
    // unit is one pixel until the window is resized. Loading the identity
    // first makes a second call leave the same matrix.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0.0, 640.0, 0.0, 480.0);
}

void displayScene()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_POINTS);
    glVertex2i(100, 50);
    glVertex2i(100, 130);
    glVertex2i(150, 130);
    glEnd();
    // The window is single-buffered: there is nothing to swap, and the flush
    // makes OpenGL draw the points now rather than wait for more commands.
    glFlush();
}

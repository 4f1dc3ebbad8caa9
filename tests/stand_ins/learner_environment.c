/* A learner's program that needs what its user's shell gives it: a library
 * of the learner's own (learner_colours.c), found only through
 * LD_LIBRARY_PATH since it is built without a run path, and whatever the
 * user's variables say. It writes the environment it was given to the file
 * named by its argument, one variable per line, then shows a red window. */
#include "learner_colours.h"

#include <GL/glut.h>

#include <stdio.h>

static void display(void)
{
    float background[3];
    learner_background(background);
    glClearColor(background[0], background[1], background[2], 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
}

int main(int argc, char **argv, char **environment)
{
    glutInit(&argc, argv);
    FILE *out = argc > 1 ? fopen(argv[1], "w") : NULL;
    if (out == NULL)
        return 3;
    for (char **variable = environment; *variable != NULL; ++variable)
        if (fprintf(out, "%s\n", *variable) < 0)
            return 3;
    if (fclose(out) != 0)
        return 3;
    glutInitDisplayMode(GLUT_RGB | GLUT_SINGLE);
    glutInitWindowSize(320, 240);
    glutCreateWindow("environment");
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}

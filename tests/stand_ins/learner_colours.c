/* A small library of a learner's own, found at run time only through
 * LD_LIBRARY_PATH: the colours of the picture. */
#include "learner_colours.h"

void learner_background(float rgb[3])
{
    rgb[0] = 1.0f;
    rgb[1] = 0.0f;
    rgb[2] = 0.0f;
}

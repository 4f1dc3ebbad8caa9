#ifndef THREEPOINTS_TESTS_LEARNER_COLOURS_H
#define THREEPOINTS_TESTS_LEARNER_COLOURS_H

/* The background's red, green and blue, from 0 to 1. */
void learner_background(float rgb[3]);

#endif

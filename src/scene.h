#ifndef THREEPOINTS_SCENE_H
#define THREEPOINTS_SCENE_H

// Sets the OpenGL state that every painting of the picture relies on: red
// background, green 10-pixel points, and world coordinates of 0..640 by
// 0..480 with the origin at the lower-left. Needs the window's OpenGL context
// to be current. Calling it again leaves the same state.
void initDrawingState();

// GLUT display callback: paints the whole picture from scratch with the state
// that initDrawingState set, and changes none of it.
void displayScene();

#endif

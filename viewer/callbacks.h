// The three functions GLUT calls from its main loop. They keep no state of their
// own: the teapot's orientation lives in OpenGL's modelview matrix, the
// perspective and the camera's distance in the projection matrix.

#ifndef TEXTUREN_VIEWER_CALLBACKS_H
#define TEXTUREN_VIEWER_CALLBACKS_H

// Draws one frame: the lit, sphere-mapped teapot under the current orientation.
void on_display();

// Fits the viewport and the projection to a window of width x height pixels.
void on_reshape(int width, int height);

// Turns the teapot 2 degrees for an arrow key, about the screen's axes; other
// special keys only redraw. The mouse position (x, y) is ignored.
void on_special_key(int key, int x, int y);

#endif

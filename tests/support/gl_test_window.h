// One GLUT window for a test suite that needs a current OpenGL context: double-
// buffered RGB with depth, as the viewer's. Under Xvfb in the test scripts.

#ifndef TEXTUREN_TESTS_GL_TEST_WINDOW_H
#define TEXTUREN_TESTS_GL_TEST_WINDOW_H

#include <GL/glut.h>

inline void open_gl_test_window(const char* title, int width, int height) {
    int argc = 1;
    char name[] = "texturen-test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    glutCreateWindow(title);
}

#endif

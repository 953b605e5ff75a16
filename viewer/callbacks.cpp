// Keys (special keys only; character keys are not handled at all):
//   Left   turn 2 degrees about the screen's vertical axis, the front to the left
//   Right  turn 2 degrees about the screen's vertical axis, the front to the right
//   Up     turn 2 degrees about the screen's horizontal axis, the front up
//   Down   turn 2 degrees about the screen's horizontal axis, the front down
//   other  redraw, no turn

#include "callbacks.h"

#include <GL/glut.h>

namespace {

// Given while the modelview is the identity, so in eye coordinates: the light
// stays put, above left and in front, while the teapot turns under it.
const GLfloat LIGHT_POSITION[] = {-1.5f, 0.8f, 3.9f, 1.0f};

const GLfloat TURN_DEGREES = 2.0f;

}  // namespace

void on_display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, LIGHT_POSITION);
    glPopMatrix();
    // Sphere-map coordinates are worked out in eye space, so the reflection stays
    // fixed to the viewer and the teapot turns under it.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glutSolidTeapot(1.0);
    glutSwapBuffers();
}

void on_reshape(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double aspect = height == 0 ? 1.0 : static_cast<double>(width) / height;
    gluPerspective(60.0, aspect, 1.0, 103.0);
    // The camera's step back belongs to the projection: the modelview then holds
    // nothing but turns, and every turn is about the teapot's own centre.
    glTranslatef(0.0f, 0.0f, -3.0f);
}

void on_special_key(int key, int /*x*/, int /*y*/) {
    GLfloat old_modelview[16];
    glMatrixMode(GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, old_modelview);
    glLoadIdentity();
    switch (key) {
        case GLUT_KEY_LEFT: glRotatef(-TURN_DEGREES, 0.0f, 1.0f, 0.0f); break;
        case GLUT_KEY_UP: glRotatef(-TURN_DEGREES, 1.0f, 0.0f, 0.0f); break;
        case GLUT_KEY_RIGHT: glRotatef(TURN_DEGREES, 0.0f, 1.0f, 0.0f); break;
        case GLUT_KEY_DOWN: glRotatef(TURN_DEGREES, 1.0f, 0.0f, 0.0f); break;
        default: break;
    }
    // The turn goes on the left of what was there, so it follows the screen's
    // axes rather than the teapot's own.
    glMultMatrixf(old_modelview);
    glutPostRedisplay();
}

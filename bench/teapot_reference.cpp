// teapot_reference: the smallest GLUT program that draws what texturen draws, the
// yardstick for the viewer's start-up and frame times. Same texture file, window,
// light, material, texture filters, sphere mapping, projection and arrow-key turns,
// all in one file, without the viewer's structure or checks. The OpenGL calls
// repeat the viewer's on purpose: a yardstick that shared the viewer's code could
// not show what that code costs. It takes the 24-bit default texture only.

#include "texturen/tga.h"

#include <GL/glu.h>
#include <GL/glut.h>

namespace {

const GLfloat MODEL_AMBIENT[] = {0.0f, 0.0f, 0.0f, 1.0f};
const GLfloat LIGHT_DIFFUSE[] = {1.0f, 1.0f, 0.4f, 1.0f};
const GLfloat LIGHT_SPECULAR[] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat LIGHT_AMBIENT[] = {0.2f, 0.2f, 0.2f, 1.0f};
const GLfloat LIGHT_POSITION[] = {-1.5f, 0.8f, 3.9f, 1.0f};
const GLfloat WHITE[] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat EMISSION[] = {0.1f, 0.0f, 0.0f, 1.0f};

void display() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(GL_LIGHT0, GL_POSITION, LIGHT_POSITION);
    glPopMatrix();
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glutSolidTeapot(1.0);
    glutSwapBuffers();
}

void reshape(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, height == 0 ? 1.0 : static_cast<double>(width) / height, 1.0, 103.0);
    glTranslatef(0.0f, 0.0f, -3.0f);
}

void special_key(int key, int, int) {
    GLfloat old_modelview[16];
    glMatrixMode(GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, old_modelview);
    glLoadIdentity();
    if (key == GLUT_KEY_LEFT) glRotatef(-2.0f, 0.0f, 1.0f, 0.0f);
    if (key == GLUT_KEY_RIGHT) glRotatef(2.0f, 0.0f, 1.0f, 0.0f);
    if (key == GLUT_KEY_UP) glRotatef(-2.0f, 1.0f, 0.0f, 0.0f);
    if (key == GLUT_KEY_DOWN) glRotatef(2.0f, 1.0f, 0.0f, 0.0f);
    glMultMatrixf(old_modelview);
    glutPostRedisplay();
}

}  // namespace

int main(int argc, char** argv) {
    TgaImage* image = tga_load("textur.tga");
    if (!image || image->status != TGA_OK || image->bits_per_pixel != 24) return 1;

    glutInit(&argc, argv);
    glutInitWindowPosition(30, 30);
    glutInitWindowSize(800, 600);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Texturen");
    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutSpecialFunc(special_key);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, MODEL_AMBIENT);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LIGHT_DIFFUSE);
    glLightfv(GL_LIGHT0, GL_SPECULAR, LIGHT_SPECULAR);
    glLightfv(GL_LIGHT0, GL_AMBIENT, LIGHT_AMBIENT);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, WHITE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, WHITE);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 20.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, WHITE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, EMISSION);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image->width, image->height, GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_LINEAR_MIPMAP_LINEAR));
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glutMainLoop();
    return 0;
}

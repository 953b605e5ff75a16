// texturen: a lit teapot that reflects the picture in "textur.tga".
//
// Loads the texture, opens the window, puts the scene's OpenGL state in place
// and hands over to GLUT for good. The frames themselves are drawn by the
// callbacks (callbacks.cpp).

#include "callbacks.h"
#include "sphere_grid.h"
#include "texture.h"
#include "texturen/tga.h"

#include <GL/glut.h>

#include <cstdlib>

// The picture from "textur.tga". Kept, never released: the process ends inside
// GLUT's main loop.
TgaImage* texture_image = nullptr;

namespace {

// No global ambient light: only the light's own ambient term lights the shadows.
const GLfloat MODEL_AMBIENT[] = {0.0f, 0.0f, 0.0f, 1.0f};

// A pale yellow light with white highlights.
const GLfloat LIGHT_DIFFUSE[] = {1.0f, 1.0f, 0.4f, 1.0f};
const GLfloat LIGHT_SPECULAR[] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat LIGHT_AMBIENT[] = {0.2f, 0.2f, 0.2f, 1.0f};

// A white surface, so that the texture shows its own colours, with a faint red glow.
const GLfloat MATERIAL_DIFFUSE[] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat MATERIAL_SPECULAR[] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat MATERIAL_SHININESS = 20.0f;
const GLfloat MATERIAL_AMBIENT[] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat MATERIAL_EMISSION[] = {0.1f, 0.0f, 0.0f, 1.0f};

void set_up_scene() {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, MODEL_AMBIENT);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LIGHT_DIFFUSE);
    glLightfv(GL_LIGHT0, GL_SPECULAR, LIGHT_SPECULAR);
    glLightfv(GL_LIGHT0, GL_AMBIENT, LIGHT_AMBIENT);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, MATERIAL_DIFFUSE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, MATERIAL_SPECULAR);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, MATERIAL_SHININESS);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, MATERIAL_AMBIENT);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, MATERIAL_EMISSION);
    upload_texture(texture_image);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(GL_LINEAR_MIPMAP_LINEAR));
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
}

}  // namespace

int main(int argc, char** argv) {
    texture_image = tga_load("textur.tga");
    // Refused before any window exists, and silently: the exit status says it.
    if (texture_components(texture_image) == 0) std::exit(-1);
    build_sphere_grid();

    glutInit(&argc, argv);  // GLUT takes its own options; the program has none
    glutInitWindowPosition(30, 30);
    glutInitWindowSize(800, 600);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Texturen");
    glutDisplayFunc(on_display);
    glutReshapeFunc(on_reshape);
    glutSpecialFunc(on_special_key);

    set_up_scene();
    glutMainLoop();  // never returns: closing the window ends the process
    return 0;
}

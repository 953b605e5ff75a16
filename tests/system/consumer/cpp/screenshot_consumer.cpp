// Another project's program that takes a screenshot: the screenshot library
// (texturen::screenshot, texturen-screenshot), with GLUT for a window and a
// current context. It clears a window to one colour, saves a 3 x 2 rectangle of
// it and reads the file back with the image module.
#include <GL/glut.h>
#include <texturen/tga.h>

#include <cstdio>

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(32, 16);
    glutCreateWindow("screenshot consumer");
    glClearColor(1.0f, 0.0f, 0.6f, 1.0f);  // 255, 0, 153
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    snapshot_counter = 0;
    if (tga_screenshot("screenshot", 0, 0, 3, 2) != TGA_OK) return 1;
    TgaImage* image = tga_load("screenshot0.tga");
    bool same =
        image && image->status == TGA_OK && image->width == 3 && image->height == 2 && image->bits_per_pixel == 32;
    for (int i = 0; same && i < 3 * 2 * 4; i += 4)
        same = image->pixels[i] == 255 && image->pixels[i + 1] == 0 && image->pixels[i + 2] == 153;
    tga_free(image);
    if (!same) std::fprintf(stderr, "screenshot_consumer: the screenshot does not hold the window's colour\n");
    return same ? 0 : 1;
}

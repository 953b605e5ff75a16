#include "texture.h"

#include <GL/glu.h>

void upload_texture(const TgaImage* image) {
    const int components = texture_components(image);
    GLenum format = GL_RGB;
    if (components == 1) format = GL_LUMINANCE;
    if (components == 4) format = GL_RGBA;
    // The reader leaves no padding between rows; OpenGL's default alignment of 4
    // would expect some after every row whose length is not a multiple of 4, and
    // read past the end of the buffer.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, components, image->width, image->height, format, GL_UNSIGNED_BYTE, image->pixels);
}

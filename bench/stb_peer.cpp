// stb_image and stb_image_write, the peers the benchmark measures against, built
// here with the same compiler and flags as the module. Only their TGA code.

#define STBI_ONLY_TGA
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

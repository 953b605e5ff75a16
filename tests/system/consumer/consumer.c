/* A C program of another project: it knows texturen only as installed, and
   builds with gcc -std=c11 -Wall -Wextra -Wpedantic -Werror. */
#include <texturen/tga.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Says what a TGA file holds, as a user's first program would. */
static int show(const char* path) {
    TgaImage* image = tga_decode(path);
    const int status = image ? image->status : TGA_ERR_MEMORY;
    if (status == TGA_OK)
        printf("%s: %d x %d, %d bits\n", path, image->width, image->height, image->bits_per_pixel);
    else
        printf("%s: refused: %s\n", path, tga_status_text(status));
    tga_free(image);
    return status;
}

int main(int argc, char** argv) {
    if (argc > 1) return show(argv[1]) == TGA_OK ? 0 : 1;

    /* A 3 x 2 picture through a file and back: the module works from C. */
    static const uint8_t picture[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    uint8_t* pixels = malloc(sizeof picture);
    if (!pixels) return 1;
    memcpy(pixels, picture, sizeof picture);
    if (tga_write("consumer.tga", 3, 2, 24, pixels) != TGA_OK) return 1; /* takes pixels over */
    TgaImage* image = tga_load("consumer.tga");
    const int same = image && image->status == TGA_OK && image->width == 3 && image->height == 2 &&
                     image->bits_per_pixel == 24 && memcmp(image->pixels, picture, sizeof picture) == 0;
    /* Its rows top first: the second row of 3 pixels comes first. */
    if (same) tga_flip_rows(image);
    const int flipped =
        same && memcmp(image->pixels, picture + 9, 9) == 0 && memcmp(image->pixels + 9, picture, 9) == 0;
    tga_free(image);
    if (!same || !flipped || show("consumer.tga") != TGA_OK) return 1;

    /* A limit on the decoded bytes, a record of the caller's: 3 x 2 pixels of 3
       bytes fit in 18, not in 17. */
    const TgaDecodeOptions roomy = {18}, tight = {17};
    TgaImage* fits = tga_decode_with("consumer.tga", &roomy);
    TgaImage* over = tga_decode_with("consumer.tga", &tight);
    const int limited = fits && fits->status == TGA_OK && over && over->status == TGA_ERR_MEMORY && !over->pixels;
    tga_free(fits);
    tga_free(over);
    if (!limited) return 1;

    /* The numbered writer and its counter, a variable with C linkage. */
    snapshot_counter = 7;
    uint8_t* grey = malloc(1);
    if (!grey) return 1;
    grey[0] = 200;
    if (tga_write_numbered("consumer-", 1, 1, 8, grey) != TGA_OK || snapshot_counter != 8) return 1;
    if (show("consumer-7.tga") != TGA_OK) return 1;

    /* What tga_decode makes of the file, from the query's record alone. */
    TgaInfo info;
    TgaForm form;
    if (tga_info("consumer.tga", &info) != TGA_OK || tga_decode_form(&info, &form) != TGA_OK || form.status != TGA_OK ||
        form.bits_per_pixel != 24 || form.alpha)
        return 1;

    /* The installed header's version is the library's. */
    if (tga_version() != TEXTUREN_VERSION_NUMBER || strlen(TEXTUREN_VERSION_STRING) < 5) return 1;

    /* A refusal's status as a macro and its text. */
    return show("no such file.tga") == TGA_ERR_OPEN ? 0 : 1;
}

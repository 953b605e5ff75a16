// tgatool grey, copy and sample: the commands that write a file (output.cpp
// writes it), and every command's input decoded.

#include "batch.h"
#include "file_bytes.h"
#include "memory_limit.h"
#include "picture_signature.h"
#include "pictures.h"
#include "sample_picture.h"
#include "texturen/tga.h"
#include "tgatool.h"

#include <cstdint>
#include <cstring>
#include <string>

bool is_standard_stream(const char* path) { return std::strcmp(path, "-") == 0; }

namespace {

// A PNG, JPEG or WebP picture, through its own library.
TgaImage* read_picture_or_report(const char* path, PictureFormat format, const FileBytes& bytes,
                                 std::uint8_t* declared_type) {
    PictureFacts facts{};
    TgaImage* image = picture_decode(format, bytes.data(), bytes.size(), &facts, max_memory());
    if (!image) {
        report(path, tga_status_text(TGA_ERR_MEMORY));
        return nullptr;
    }
    if (image->status != TGA_OK) {
        report(path, refusal_reason(*image));
        tga_free(image);
        return nullptr;
    }
    // grey keeps a grey picture's grey as it keeps a grey-scale TGA file's.
    if (declared_type) *declared_type = facts.channels <= 2 ? 3 : 2;
    return image;
}

}  // namespace

TgaImage* decode_or_report(const char* path, std::uint8_t* declared_type) {
    // Read once, so that a pipe gives what a file of its bytes gives: the decoder,
    // the other formats' signatures and the declared type all look at these bytes.
    const FileBytes bytes(path);
    // A picture is read by what it is, whatever its name; no TGA header begins
    // with these formats' signatures (read as TGA, each declares an image type
    // that does not exist).
    PictureFormat picture{};
    const char* signature = bytes.readable() ? picture_signature_format(bytes.data(), bytes.size()) : nullptr;
    if (signature && picture_format_named(signature, &picture))
        return read_picture_or_report(path, picture, bytes, declared_type);
    const TgaDecodeOptions options = decode_options();
    TgaImage* image = bytes.readable() ? tga_decode_memory_with(bytes.data(), bytes.size(), &options)
                                       : tga_decode_with(path, &options);
    if (!image) {
        report(path, tga_status_text(TGA_ERR_MEMORY));
        return nullptr;
    }
    if (image->status != TGA_OK) {
        // Read as TGA, a PNG is some header of a nonsense type: its signature says more.
        if (signature) {
            say(not_tga_sentence(path, signature));
        } else {
            report(path, refusal_reason(*image));
        }
        tga_free(image);
        return nullptr;
    }
    if (declared_type) *declared_type = bytes.size() > 2 ? bytes.data()[2] : 0;  // header byte 2
    return image;
}

namespace {

// Writes `image` (freeing it) as `out`.
int write_image(const char* out, TgaImage* image) {
    const int exit_status = write_picture(out, *image, nullptr);  // tga_write's bytes
    tga_free(image);
    return exit_status;
}

// A grey-scale file with alpha decodes to R = G = B = grey, then alpha. Its grey
// bytes are taken as they are: weighed, (0.30 + 0.59) + 0.11 of a grey comes to a
// hair below it for many values, and truncation would darken them by one.
void keep_grey(TgaImage* image) {
    const std::int64_t count = static_cast<std::int64_t>(image->width) * image->height;
    for (std::int64_t i = 0; i < count; ++i) image->pixels[i] = image->pixels[4 * i];
    image->image_type = 3;
    image->bits_per_pixel = 8;
}

// grey IN OUT for one file.
int grey_file(const char* in, const char* out) {
    std::uint8_t declared_type = 0;
    TgaImage* image = decode_or_report(in, &declared_type);
    if (!image) return EXIT_REFUSED;
    // The decoder gives 8, 24 or 32 bits; tga_to_grey weighs the colour ones and
    // leaves 8-bit grey-scale as it is.
    if ((declared_type == 3 || declared_type == 11) && image->bits_per_pixel == 32) {
        keep_grey(image);
    } else {
        tga_to_grey(image);
    }
    return write_image(out, image);
}

// copy IN OUT for one file.
int copy_file(const char* in, const char* out) {
    TgaImage* image = decode_or_report(in);
    if (!image) return EXIT_REFUSED;
    // The decoder's forms are exactly those the writer stores under the same
    // image type, so the copy is the same picture in the module's own layout.
    return write_image(out, image);
}

// One file or, with --to or --in-place, many.
int run_one_or_batch(const char* command, const char* done, const Arguments& arguments,
                     int (*one)(const char* in, const char* out)) {
    Batch batch{};
    if (read_batch(command, arguments, &batch) != EXIT_OK) return EXIT_USAGE;
    if (batch.wanted) return run_batch(batch, arguments.files, done, one);
    return one(arguments.files[0], arguments.files[1]);
}

}  // namespace

int run_grey(const Arguments& arguments) { return run_one_or_batch("grey", "turned grey", arguments, grey_file); }

int run_copy(const Arguments& arguments) { return run_one_or_batch("copy", "copied", arguments, copy_file); }

int run_sample(const Arguments& arguments) {
    const char* out = arguments.files[0];
    std::uint8_t* pixels = make_sample_picture(SAMPLE_PICTURE_SIZE);
    if (!pixels) {
        report(out, tga_status_text(TGA_ERR_MEMORY));
        return EXIT_REFUSED;
    }
    return write_pixels(out, SAMPLE_PICTURE_SIZE, SAMPLE_PICTURE_SIZE, 24, pixels);
}

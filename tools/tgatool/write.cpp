// tgatool grey, copy and sample: the commands that write a file.

#include "batch.h"
#include "file_bytes.h"
#include "picture_signature.h"
#include "pictures.h"
#include "sample_picture.h"
#include "texturen/tga.h"
#include "tgatool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

bool same_file(const char* a, const char* b) {
    if (is_standard_stream(a) || is_standard_stream(b)) return false;
    struct stat first, second;
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Why the writer refused: tga_write_as's one refusal of a picture that tga_decode
// gives has a sentence of its own, as the status's own text speaks of reading.
std::string write_refusal(int status) {
    return status == TGA_ERR_COLORMAP ? "the picture has more than 256 colours: a colour map holds 256"
                                      : tga_status_text(status);
}

}  // namespace

bool is_standard_stream(const char* path) { return std::strcmp(path, "-") == 0; }

int write_standard_output(const TgaImage& image, const TgaWriteOptions& options) {
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    const int status = tga_encode(&image, &options, &bytes, &size);
    if (status != TGA_OK) {
        report(STANDARD_OUTPUT, write_refusal(status));
        return EXIT_REFUSED;
    }
    std::size_t done = 0;
    int error = 0;
    while (done < size) {
        const ssize_t n = write(STDOUT_FILENO, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    std::free(bytes);
    if (done < size) {
        report(STANDARD_OUTPUT, std::string(tga_status_text(TGA_ERR_WRITE)) + ": " + std::strerror(error));
        return EXIT_REFUSED;
    }
    return EXIT_OK;
}

int write_or_report(const char* path, const char* shown, const std::function<int(const char*)>& write) {
    // The writer's failures come from the C library's file calls, which leave
    // their reason in errno ("No such file or directory", "No space left on device").
    errno = 0;
    const int status = write(path);
    const int error = errno;
    if (status == TGA_OK) return EXIT_OK;
    std::string reason = write_refusal(status);
    if (error != 0) reason += std::string(": ") + std::strerror(error);
    report(shown, reason);
    return EXIT_REFUSED;
}

int write_over(const char* in, const char* out, const std::function<int(const char*)>& write) {
    if (!same_file(in, out)) return write_or_report(out, out, write);

    // `out` is the input itself: the new file is written beside it and renamed
    // over it only once complete, so that a failed write (a full disk) leaves the
    // input as it was instead of losing it.
    struct stat original;
    std::string temporary = std::string(out) + ".tgatool-XXXXXX";
    const int descriptor = stat(out, &original) == 0 ? mkstemp(temporary.data()) : -1;
    if (descriptor < 0) {
        report(out, std::string(tga_status_text(TGA_ERR_OPEN)) + ": " + std::strerror(errno));
        return EXIT_REFUSED;
    }
    fchmod(descriptor, original.st_mode & 07777);  // the input's permissions, not mkstemp's 0600
    close(descriptor);
    const int exit_status = write_or_report(temporary.c_str(), out, write);
    if (exit_status != EXIT_OK) {
        std::remove(temporary.c_str());  // the writer removes a partial file; a refusal leaves mkstemp's
        return exit_status;
    }
    if (std::rename(temporary.c_str(), out) != 0) {
        report(out, std::string(tga_status_text(TGA_ERR_WRITE)) + ": " + std::strerror(errno));
        std::remove(temporary.c_str());
        return EXIT_REFUSED;
    }
    return EXIT_OK;
}

namespace {

// A PNG, JPEG or WebP picture, through its own library.
TgaImage* read_picture_or_report(const char* path, PictureFormat format, const FileBytes& bytes,
                                 std::uint8_t* declared_type) {
    PictureFacts facts{};
    TgaImage* image = picture_decode(format, bytes.data(), bytes.size(), &facts);
    if (!image) {
        report(path, tga_status_text(TGA_ERR_MEMORY));
        return nullptr;
    }
    if (image->status != TGA_OK) {
        report(path, image->reason);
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
    TgaImage* image = bytes.readable() ? tga_decode_memory(bytes.data(), bytes.size()) : tga_decode(path);
    if (!image) {
        report(path, tga_status_text(TGA_ERR_MEMORY));
        return nullptr;
    }
    if (image->status != TGA_OK) {
        // Read as TGA, a PNG is some header of a nonsense type: its signature says more.
        const char* format = picture_signature_format(bytes.data(), bytes.size());
        if (format) {
            say(not_tga_sentence(path, format));
        } else {
            report(path, image->reason);
        }
        tga_free(image);
        return nullptr;
    }
    if (declared_type) *declared_type = bytes.size() > 2 ? bytes.data()[2] : 0;  // header byte 2
    return image;
}

int write_made_from(const char* in, const char* out, std::int16_t width, std::int16_t height, std::uint8_t bits,
                    std::uint8_t* pixels) {
    if (is_standard_stream(out)) {
        TgaImage image{};
        image.image_type = bits == 8 ? 3 : 2;  // as tga_write stores them
        image.bits_per_pixel = bits;
        image.width = width;
        image.height = height;
        image.pixels = pixels;
        const int exit_status = write_standard_output(image, TgaWriteOptions{});
        std::free(pixels);
        return exit_status;
    }
    bool written = false;  // tga_write, once called, frees the pixels itself
    const int exit_status = write_over(in, out, [&](const char* path) {
        written = true;
        return tga_write(path, width, height, bits, pixels);
    });
    if (!written) std::free(pixels);
    return exit_status;
}

namespace {

// Writes `image` (taking it over) as `out`.
int write_image(const char* in, const char* out, TgaImage* image) {
    std::uint8_t* pixels = image->pixels;
    image->pixels = nullptr;
    const std::int16_t width = image->width, height = image->height;
    const std::uint8_t bits = image->bits_per_pixel;
    tga_free(image);
    return write_made_from(in, out, width, height, bits, pixels);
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
    return write_image(in, out, image);
}

// copy IN OUT for one file.
int copy_file(const char* in, const char* out) {
    TgaImage* image = decode_or_report(in);
    if (!image) return EXIT_REFUSED;
    // The decoder's forms are exactly those the writer stores under the same
    // image type, so the copy is the same picture in the module's own layout.
    return write_image(in, out, image);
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
    if (is_standard_stream(out)) return write_made_from(out, out, SAMPLE_PICTURE_SIZE, SAMPLE_PICTURE_SIZE, 24, pixels);
    return write_or_report(out, out, [pixels](const char* path) {
        return tga_write(path, SAMPLE_PICTURE_SIZE, SAMPLE_PICTURE_SIZE, 24, pixels);
    });
}

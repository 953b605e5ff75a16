// Where every command's picture goes: standard output as a stream; a file named
// *.png as PNG; any other name as TGA. Every file is written as a new one beside
// it and renamed into place once complete (temporaries.cpp), so that no stop
// leaves part of a picture under its name; a name that is a symbolic link is
// written through to the file it names.

#include "file_identity.h"
#include "input.h"
#include "temporaries.h"
#include "texturen/tga.h"
#include "tgatool.h"

#if TEXTUREN_PICTURES
#include "png_write.h"
#endif

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Why the writer refused: tga_write_as's one refusal of a picture that tga_decode
// gives has a sentence of its own, as the status's own text speaks of reading.
std::string write_refusal(int status) {
    return status == TGA_ERR_COLORMAP ? "the picture has more than 256 colours: a colour map holds 256"
                                      : tga_status_text(status);
}

// Why no new file could be made for the output `shown` at `target`.
std::string not_made(const std::string& target, int error) {
    const std::string reason = "the output could not be made: ";
    if (error == ENOENT) return reason + "there is no directory " + directory_of(target);
    return reason + std::strerror(error);
}

void print_write_failure(const char* shown, int error) {
    report(shown, std::string(tga_status_text(TGA_ERR_WRITE)) + ": " + std::strerror(error));
}

// Writes `image` with `options` and `kept` to standard output as tga_write_with
// writes a file (null options and kept: as tga_write does); when that fails, says
// why.
int write_standard_output(const TgaImage& image, const TgaWriteOptions* options, const TgaInfo* kept) {
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    const int status = tga_encode_with(&image, options, kept, &bytes, &size);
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
        print_write_failure(STANDARD_OUTPUT, error);
        return EXIT_REFUSED;
    }
    return EXIT_OK;
}

// Runs `write`, which writes a whole file at the path it is given and returns a
// status code, for `path`; when it fails, says why, naming the file `shown`.
int write_or_report(const char* path, const char* shown, const std::function<int(const char*)>& write) {
    // The writers' failures come from the C library's file calls, which leave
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

}  // namespace

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int write_over(const char* out, const std::function<int(const char*)>& write) {
    const std::string target = link_end(out);
    // A device or a FIFO takes the bytes where it is; a directory takes none.
    struct stat existing;
    const bool there = stat(target.c_str(), &existing) == 0;
    if (there && S_ISDIR(existing.st_mode)) {
        report(out, "the output could not be made: it is a directory");
        return EXIT_REFUSED;
    }
    if (there && !S_ISREG(existing.st_mode)) return write_or_report(target.c_str(), out, write);

    // A file that is there (the input itself, perhaps) is replaced only as writing
    // it in place would have been: by a user who may write it.
    if (there && access(target.c_str(), W_OK) != 0) {
        report(out, std::string(tga_status_text(TGA_ERR_OPEN)) + ": " + std::strerror(errno));
        return EXIT_REFUSED;
    }
    Temporary temporary;
    if (!temporary_create(target, &temporary)) {
        report(out, not_made(target, errno));
        return EXIT_REFUSED;
    }
    // The file's owner, where this user may give it (root): the new file is
    // otherwise this user's.
    if (there && fchown(temporary.descriptor, existing.st_uid, existing.st_gid) != 0) {
        // Not this user's to give.
    }
    const int exit_status = write_or_report(temporary_writing_path(temporary).c_str(), out, write);
    if (exit_status != EXIT_OK) {
        temporary_discard(&temporary);
        return exit_status;
    }
    // The old file's permissions, set once written, so that a read-only file's
    // cannot stop the write, and after the owner, whose change clears the
    // set-user-ID bit. A new file keeps those the umask gave it.
    if (!temporary_commit(&temporary, target, there ? static_cast<int>(existing.st_mode & 07777) : -1)) {
        print_write_failure(out, errno);
        return EXIT_REFUSED;
    }
    return EXIT_OK;
}

bool names_png(const char* path) {
    const std::size_t length = std::strlen(path);
    return length > 4 && strcasecmp(path + length - 4, ".png") == 0;
}

int write_picture(const char* out, const TgaImage& image, const TgaWriteOptions* options, const TgaInfo* kept) {
    if (is_standard_stream(out)) return write_standard_output(image, options, kept);
    if (!names_png(out)) {
        return write_over(
            out, [&image, options, kept](const char* path) { return tga_write_with(path, &image, options, kept); });
    }
    if (image.width == 0 || image.height == 0) {
        report(out, "the picture holds no pixels, and a PNG file holds at least one");
        return EXIT_REFUSED;
    }
#if TEXTUREN_PICTURES
    return write_over(out, [&image](const char* path) { return png_write(path, image); });
#else
    report(out, "this tgatool was built without PNG (TEXTUREN_PICTURES=OFF): name the output .tga");
    return EXIT_REFUSED;
#endif
}

int write_pixels(const char* out, std::int16_t width, std::int16_t height, std::uint8_t bits, std::uint8_t* pixels) {
    TgaImage image{};
    image.image_type = bits == 8 ? 3 : 2;  // as tga_write stores them
    image.bits_per_pixel = bits;
    image.width = width;
    image.height = height;
    image.pixels = pixels;
    const int exit_status = write_picture(out, image, nullptr);  // tga_write's bytes
    std::free(pixels);
    return exit_status;
}

int rewrite_picture(const char* in, const char* out, void (*change)(TgaImage* image, std::uint8_t declared_type)) {
    std::uint8_t declared_type = 0;
    TgaImage* image = decode_or_report(in, &declared_type);
    if (!image) return EXIT_REFUSED;
    if (change) change(image, declared_type);
    const int exit_status = write_picture(out, *image, nullptr);  // tga_write's bytes
    tga_free(image);
    return exit_status;
}

// Where every command's picture goes: standard output as a stream; a file named
// *.png as PNG; any other name as TGA. A file that is there already is replaced
// only by a complete new one, and a name that is a symbolic link is written
// through to the file it names.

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

// As the kernel's limit on the links one name may pass through (ELOOP).
constexpr int MAX_LINKS = 40;

// Why the writer refused: tga_write_as's one refusal of a picture that tga_decode
// gives has a sentence of its own, as the status's own text speaks of reading.
std::string write_refusal(int status) {
    return status == TGA_ERR_COLORMAP ? "the picture has more than 256 colours: a colour map holds 256"
                                      : tga_status_text(status);
}

// The file `path` stands for: its symbolic links followed to their end, where the
// last one may name a file not there yet, which is then made where it points. A
// name with too many links stays as it is, for the open to say so.
std::string followed(const char* path) {
    std::string at = path;
    for (int links = 0; links < MAX_LINKS; ++links) {
        struct stat facts;
        if (lstat(at.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode)) return at;
        char text[PATH_MAX];
        const ssize_t length = readlink(at.c_str(), text, sizeof text);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return at;  // gone meanwhile, or too long
        const std::string target(text, static_cast<std::size_t>(length));
        if (target[0] == '/') {
            at = target;
        } else {
            at = directory_of(at).append("/").append(target);
        }
    }
    return path;
}

// A new file beside `target`, for its replacement; -1 and errno when none can be
// made. A name too long for the suffix gets a short one of its own.
int make_temporary(const std::string& target, std::string* temporary) {
    *temporary = target + ".tgatool-XXXXXX";
    int descriptor = mkstemp(temporary->data());
    if (descriptor < 0 && errno == ENAMETOOLONG) {
        *temporary = directory_of(target) + "/.tgatool-XXXXXX";
        descriptor = mkstemp(temporary->data());
    }
    return descriptor;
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
    const std::string target = followed(out);
    // A new file the writer removes again when it fails; a device or a FIFO takes
    // the bytes where it is, and a directory refuses them in the writer's words.
    struct stat existing;
    if (stat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode))
        return write_or_report(target.c_str(), out, write);

    // A file that is there (the input itself, perhaps) is replaced only by a
    // complete new one: written beside it and renamed over it, so that a failed
    // write (a full disk) leaves it as it was instead of emptying it. Only a file
    // this user may write is replaced, as writing it in place would have been.
    if (access(target.c_str(), W_OK) != 0) {
        report(out, std::string(tga_status_text(TGA_ERR_OPEN)) + ": " + std::strerror(errno));
        return EXIT_REFUSED;
    }
    std::string temporary;
    const int descriptor = make_temporary(target, &temporary);
    if (descriptor < 0) {
        report(out, std::string("the file could not be replaced, as no new file can be made beside it: ") +
                        std::strerror(errno));
        return EXIT_REFUSED;
    }
    // The file's owner, where this user may give it (root): the new file is
    // otherwise this user's.
    if (fchown(descriptor, existing.st_uid, existing.st_gid) != 0) {
        // Not this user's to give.
    }
    close(descriptor);
    const int exit_status = write_or_report(temporary.c_str(), out, write);
    if (exit_status != EXIT_OK) {
        std::remove(temporary.c_str());  // the writer removes a partial file; a refusal leaves mkstemp's
        return exit_status;
    }
    // The file's permissions, not mkstemp's 0600; set once written, so that a
    // read-only file's cannot stop the write, and after the owner, whose change
    // clears the set-user-ID bit.
    if (chmod(temporary.c_str(), existing.st_mode & 07777) != 0 ||
        std::rename(temporary.c_str(), target.c_str()) != 0) {
        print_write_failure(out, errno);
        std::remove(temporary.c_str());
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

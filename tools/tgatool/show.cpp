// tgatool show: the teapot on a picture. The texture is made in a private
// temporary directory, the viewer runs there (texturen reads textur.tga from its
// working directory), and the directory goes when the viewer ends, or when a
// signal ends show first (interrupt.h). With --png the viewer runs on an X
// server of its own instead (capture.cpp).

#include "show.h"

#include "children.h"
#include "input.h"
#include "interrupt.h"
#include "panorama_environment.h"
#include "photo_environment.h"
#include "shrink.h"
#include "texturen/tga.h"
#include "tgatool.h"

#if TEXTUREN_FRAME_CAPTURE
#include "capture.h"
#endif

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

extern const Command SHOW_COMMAND;

namespace {

enum ShowOption { AS_IS, PANORAMA, PNG };

const Option OPTIONS[] = {
    flag_option(AS_IS, "--as-is", 0,
                "PICTURE is laid on unchanged, as a sphere map made elsewhere would be: at most 1024 pixels on its "
                "longer side (a larger one shrinks, each pixel the mean of those it covers), transparent parts white"),
    flag_option(PANORAMA, "--panorama", 0,
                "PICTURE is an equirectangular panorama (360 x 180 degrees), reflected all round as 'tgatool "
                "reflect --panorama' does"),
    text_option(PNG, "--png", "OUT", 0,
                "no window: the viewer runs on a private Xvfb (the xvfb package) that lets in only show and the "
                "viewer, and its first drawn frame is saved as the PNG file OUT (a name ending in .png)"),
};

enum class Mode { photo, panorama, as_is };

bool executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// Whether this tgatool is the one its build tree made, not a copy installed
// elsewhere: then that tree's own viewer goes with it. Told apart by the file,
// not by how its name is spelled.
#ifdef TEXTUREN_BUILD_TGATOOL
bool from_build_tree() {
    struct stat self, built;
    return stat("/proc/self/exe", &self) == 0 && stat(TEXTUREN_BUILD_TGATOOL, &built) == 0 &&
           self.st_dev == built.st_dev && self.st_ino == built.st_ino;
}
#endif

// The directory this tgatool runs from, or empty.
std::string own_directory() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return "";
    return directory_of(std::string(self, static_cast<std::size_t>(length)));
}

// The viewer to run: $TEXTUREN_VIEWER, the one beside this tgatool (an
// installed tree, wherever it was moved), the build tree's own for the tgatool
// of a build tree, the one of the prefix this tgatool was built for, or the
// first on the PATH; empty when there is none.
std::string find_viewer() {
    const char* chosen = std::getenv("TEXTUREN_VIEWER");
    if (chosen && *chosen) return chosen;
    const std::string directory = own_directory();
    if (!directory.empty() && executable(directory + "/texturen")) return directory + "/texturen";
#ifdef TEXTUREN_BUILD_TGATOOL
    if (from_build_tree() && executable(TEXTUREN_BUILD_VIEWER)) return TEXTUREN_BUILD_VIEWER;
#endif
    std::string installed = std::string(TEXTUREN_INSTALL_BINDIR) + "/texturen";
    if (executable(installed)) return installed;
    return find_on_path("texturen");
}

// Every way to point show at a viewer, for when none is found.
std::string no_viewer_sentence() {
    const std::string directory = own_directory();
    return "show: no viewer texturen found: set TEXTUREN_VIEWER to the one to run, or put texturen beside "
           "tgatool" +
           (directory.empty() ? std::string() : " (in " + directory + ")") + ", in " + TEXTUREN_INSTALL_BINDIR +
           " or in a directory of the PATH";
}

// Removes the directory `path` with the files in it: async-signal-safe, for a
// signal's undo as for the rest. Read by getdents64, the kernel's own call, as
// opendir allocates; passes go on until one finds nothing to remove, as a
// listing that is changed while it is read may skip a name.
void remove_directory(const char* path) {
    const int directory = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        alignas(dirent64) char entries[4096];
        for (bool removed = true; removed;) {
            removed = false;
            lseek(directory, 0, SEEK_SET);
            ssize_t got = 0;
            while ((got = getdents64(directory, entries, sizeof entries)) > 0) {
                for (ssize_t at = 0; at < got;) {
                    const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                    at += entry->d_reclen;
                    const char* name = entry->d_name;
                    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                    if (unlinkat(directory, name, 0) == 0) removed = true;
                }
            }
        }
        close(directory);
    }
    rmdir(path);
}

void remove_directory_undo(void* path) { remove_directory(static_cast<const char*>(path)); }

// A directory of mkdtemp's (mode 0700), removed with all it holds when the
// object goes, or when a signal ends tgatool first.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tgatool-show-XXXXXX";
        // The handlers first: until they are there a signal ends tgatool at once,
        // and the directory would be left.
        install_interrupt_handlers();
        const InterruptsHeld held;
        if (!mkdtemp(pattern.data())) return;
        path_ = pattern;
        undo_ = undo_on_interrupt(remove_directory_undo, path_.data());
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory() {
        if (path_.empty()) return;
        const InterruptsHeld held;
        remove_directory(path_.c_str());
        forget_undo(undo_);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int undo_ = -1;
};

// The texture of a picture, before it has a file.
struct Texture {
    int width = REFLECT_MAP_SIZE, height = REFLECT_MAP_SIZE;
    std::uint8_t bits = 24;
    std::uint8_t* pixels = nullptr;  // malloc'd; null when the picture was refused
};

// The texture of `picture` for `mode`; says why when there is none.
Texture make_texture(const char* picture, Mode mode) {
    Texture texture;
    TgaImage* image = decode_or_report(picture);
    if (!image) return texture;
    if (image->width == 0 || image->height == 0) {
        report(picture, "the picture holds no pixels, so there is nothing to show");
        tga_free(image);
        return texture;
    }
    if (mode == Mode::as_is) {
        // Transparent parts show white, as most viewers show them.
        if (image->bits_per_pixel == 32) lay_over_white(image);
        texture.pixels = shrink_to_fit(*image, AS_IS_SIDE, &texture.width, &texture.height);
        texture.bits = image->bits_per_pixel;
    } else {
        // The map tgatool reflect makes, which reads the picture at the size it needs.
        texture.pixels = mode == Mode::panorama ? reflect_panorama(*image, REFLECT_MAP_SIZE)
                                                : reflect_photo(*image, REFLECT_MAP_SIZE);
    }
    tga_free(image);
    if (!texture.pixels) report(picture, tga_status_text(TGA_ERR_MEMORY));
    return texture;
}

// Runs the viewer on the user's display and waits for it. A signal meanwhile
// ends the viewer and the directory goes (interrupt.h).
int show_on_display(const std::string& viewer, const std::string& directory) {
    Child child;
    if (!start_viewer(viewer, directory, {}, &child)) {
        say("show: cannot start " + viewer + ": " + std::strerror(errno));
        return EXIT_REFUSED;
    }
    int wait_status = 0;
    child_ended(&child, true, &wait_status);
    return status_of(wait_status);
}

}  // namespace

int status_of(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

std::string find_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    const std::string directories = path ? path : "";
    for (std::size_t start = 0; start < directories.size();) {
        const std::size_t end = std::min(directories.find(':', start), directories.size());
        std::string candidate = directories.substr(start, end - start) + "/" + name;
        if (end > start && executable(candidate)) return candidate;
        start = end + 1;
    }
    return "";
}

bool start_viewer(const std::string& viewer, const std::string& directory, const std::vector<std::string>& settings,
                  Child* child) {
    ChildSetup setup;
    setup.program = viewer;
    setup.arguments = {"texturen"};
    setup.settings = settings;
    setup.directory = directory;
    return start_child(setup, child);
}

namespace {

int run(const Arguments& arguments) {
    Mode mode = Mode::photo;
    const char* png = nullptr;
    for (const GivenOption& given : arguments.options) {
        if (given.id == PNG) {
            // A frame is a file to keep, not a stream: "-" is refused, not a file of that name.
            if (is_standard_stream(given.value))
                return command_usage_error(SHOW_COMMAND, "show: --png takes the name of a PNG file, not '-'");
            // As convert names its outputs: a PNG file ends in .png.
            if (!names_png(given.value))
                return command_usage_error(SHOW_COMMAND, std::string("show: --png writes a PNG file, so its name "
                                                                     "ends in .png, which '") +
                                                             given.value + "' does not");
            png = given.value;
            continue;
        }
        const Mode wanted = given.id == AS_IS ? Mode::as_is : Mode::panorama;
        if (mode != Mode::photo && wanted != mode)
            return command_usage_error(SHOW_COMMAND, "show: --as-is and --panorama exclude each other");
        mode = wanted;
    }
    const char* picture = arguments.files[0];
    // The picture first: a missing file is the first thing to mend.
    Texture texture = make_texture(picture, mode);
    if (!texture.pixels) return EXIT_REFUSED;
    const char* display = std::getenv("DISPLAY");
    if (!png && (!display || !*display)) {
        std::free(texture.pixels);
        say("show: no display (DISPLAY is not set), so no window can open; 'tgatool show --png OUT " +
            std::string(picture) + "' saves the teapot's first frame as the PNG file OUT instead");
        return EXIT_REFUSED;
    }
    const std::string viewer = find_viewer();
    if (viewer.empty()) {
        std::free(texture.pixels);
        say(no_viewer_sentence());
        return EXIT_REFUSED;
    }
    const TemporaryDirectory directory;
    if (directory.path().empty()) {
        std::free(texture.pixels);
        say(std::string("show: cannot make a temporary directory: ") + std::strerror(errno));
        return EXIT_REFUSED;
    }
    if (write_pixels((directory.path() + "/textur.tga").c_str(), static_cast<std::int16_t>(texture.width),
                     static_cast<std::int16_t>(texture.height), texture.bits, texture.pixels) != EXIT_OK)
        return EXIT_REFUSED;

    int status = EXIT_REFUSED;
    if (png) {
#if TEXTUREN_FRAME_CAPTURE
        const Capture capture = capture_first_frame(viewer, directory.path(), png);
        if (!capture.why.empty()) say("show: " + capture.why);
        status = capture.exit_status;
#else
        say("show: this tgatool was built without frame capture (libX11 and libpng), so --png is not at hand");
        return EXIT_REFUSED;
#endif
    } else {
        status = show_on_display(viewer, directory.path());
    }
    if (status == VIEWER_REFUSED) report(picture, "the viewer could not use the texture made of it");
    return status;
}

}  // namespace

extern const Command SHOW_COMMAND = {
    "show",
    "[--as-is | --panorama] [--png OUT]",
    "PICTURE",
    "shows the teapot with PICTURE in its metal, in the viewer's window",
    "Makes the texture of PICTURE (any picture tgatool reads) in a private temporary directory, runs the viewer "
    "texturen there, and removes the directory when the viewer ends. By default PICTURE is a photo standing behind "
    "the camera, reflected as 'tgatool reflect' reflects it.\n",
    "The viewer is $TEXTUREN_VIEWER when set, else the texturen beside tgatool, else a build tree's own for that "
    "tree's tgatool, else the one installed with it, else the first on the PATH. Without a display (DISPLAY unset) "
    "and without --png, show says so and does nothing. INT, TERM, HUP or QUIT end the viewer (and the Xvfb), "
    "remove the directory, then end show by that signal.\n",
    "Exit status: 0 when the viewer's window was closed (with --png: the frame was saved), else the viewer's own "
    "(255: it could not use the texture); 1 when PICTURE was refused, there is no display or no viewer, or no "
    "frame could be saved; 2 a usage error.\n",
    TAKES_STREAMS | READS_PICTURES,
    OPTIONS,
    std::size(OPTIONS),
    run,
};

// tgatool show: the teapot on a picture. The texture is made in a private
// temporary directory, the viewer runs there (texturen reads textur.tga from its
// working directory), and the directory goes when the viewer ends. With --png the
// viewer runs on an X server of its own instead (capture.cpp).

#include "show.h"

#include "input.h"
#include "panorama_environment.h"
#include "photo_environment.h"
#include "shrink.h"
#include "texturen/tga.h"
#include "tgatool.h"

#if TEXTUREN_FRAME_CAPTURE
#include "capture.h"
#endif

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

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
                "no window: the viewer runs on a private Xvfb (the xvfb package) and its first drawn frame is saved "
                "as the PNG file OUT"),
};

enum class Mode { photo, panorama, as_is };

bool executable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// The viewer to run: $TEXTUREN_VIEWER (a build tree's own), the one beside this
// tgatool (an installed tree, wherever it was moved), the one of the prefix this
// tgatool was built for, or the first on the PATH; empty when there is none.
std::string find_viewer() {
    const char* chosen = std::getenv("TEXTUREN_VIEWER");
    if (chosen && *chosen) return chosen;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string beside = directory_of(std::string(self, static_cast<std::size_t>(length))) + "/texturen";
        if (executable(beside)) return beside;
    }
    std::string installed = std::string(TEXTUREN_INSTALL_BINDIR) + "/texturen";
    if (executable(installed)) return installed;
    return find_on_path("texturen");
}

// A directory of mkdtemp's (mode 0700), removed with all it holds when the object goes.
class TemporaryDirectory {
public:
    TemporaryDirectory() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/tgatool-show-XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory() {
        if (path_.empty()) return;
        // Only files: the texture, and whatever the viewer may leave there.
        if (DIR* directory = opendir(path_.c_str())) {
            while (const dirent* entry = readdir(directory)) {
                if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                    unlink((path_ + "/" + entry->d_name).c_str());
            }
            closedir(directory);
        }
        rmdir(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Writes the texture of `picture` for `mode` to `out`; says why when it cannot.
bool make_texture(const char* picture, Mode mode, const std::string& out) {
    TgaImage* image = decode_or_report(picture);
    if (!image) return false;
    if (image->width == 0 || image->height == 0) {
        report(picture, "the picture holds no pixels, so there is nothing to show");
        tga_free(image);
        return false;
    }
    std::uint8_t* pixels = nullptr;
    int width = REFLECT_MAP_SIZE, height = REFLECT_MAP_SIZE;
    std::uint8_t bits = 24;
    if (mode == Mode::as_is) {
        // Transparent parts show white, as most viewers show them.
        if (image->bits_per_pixel == 32) lay_over_white(image);
        pixels = shrink_to_fit(*image, AS_IS_SIDE, &width, &height);
        bits = image->bits_per_pixel;
    } else {
        // The map tgatool reflect makes, which reads the picture at the size it needs.
        pixels = mode == Mode::panorama ? reflect_panorama(*image, REFLECT_MAP_SIZE)
                                        : reflect_photo(*image, REFLECT_MAP_SIZE);
    }
    tga_free(image);
    if (!pixels) {
        report(picture, tga_status_text(TGA_ERR_MEMORY));
        return false;
    }
    return write_pixels(out.c_str(), static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), bits,
                        pixels) == EXIT_OK;
}

// The viewer show waits for, to hand on a request to end.
volatile sig_atomic_t running_viewer = 0;

void hand_on(int signal_number) {
    if (running_viewer > 0) kill(static_cast<pid_t>(running_viewer), signal_number);
}

// While it lives: Ctrl-C in the terminal reaches the viewer and ends it, and a
// request to end show itself (kill, a closed terminal) is handed on to it;
// either way show stays to remove the directory.
class ViewerSignals {
public:
    ViewerSignals() {
        struct sigaction ignore = {};
        struct sigaction forward = {};
        ignore.sa_handler = SIG_IGN;
        forward.sa_handler = hand_on;
        for (std::size_t i = 0; i < COUNT; ++i) sigaction(NUMBERS[i], i < IGNORED ? &ignore : &forward, &old_[i]);
    }
    ViewerSignals(const ViewerSignals&) = delete;
    ViewerSignals& operator=(const ViewerSignals&) = delete;
    ~ViewerSignals() {
        for (std::size_t i = 0; i < COUNT; ++i) sigaction(NUMBERS[i], &old_[i], nullptr);
    }

private:
    static constexpr std::size_t COUNT = 4, IGNORED = 2;
    static constexpr int NUMBERS[COUNT] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};  // the first IGNORED ignored
    struct sigaction old_[COUNT] = {};
};

// Runs the viewer on the user's display and waits for it.
int show_on_display(const std::string& viewer, const std::string& directory) {
    const ViewerSignals signals;
    const pid_t pid = start_viewer(viewer, directory, nullptr);
    if (pid < 0) {
        say("show: cannot start " + viewer + ": " + std::strerror(errno));
        return EXIT_REFUSED;
    }
    running_viewer = pid;
    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    running_viewer = 0;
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

pid_t start_viewer(const std::string& viewer, const std::string& directory, const char* display) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    if (chdir(directory.c_str()) != 0 || (display && setenv("DISPLAY", display, 1) != 0)) _exit(127);
    execl(viewer.c_str(), "texturen", static_cast<char*>(nullptr));
    std::fprintf(stderr, "tgatool: show: cannot run %s: %s\n", viewer.c_str(), std::strerror(errno));
    _exit(127);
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
            png = given.value;
            continue;
        }
        const Mode wanted = given.id == AS_IS ? Mode::as_is : Mode::panorama;
        if (mode != Mode::photo && wanted != mode)
            return command_usage_error(SHOW_COMMAND, "show: --as-is and --panorama exclude each other");
        mode = wanted;
    }
    const char* picture = arguments.files[0];
    const char* display = std::getenv("DISPLAY");
    if (!png && (!display || !*display)) {
        say("show: no display (DISPLAY is not set), so no window can open; 'tgatool show --png OUT " +
            std::string(picture) + "' saves the teapot's first frame as the PNG file OUT instead");
        return EXIT_REFUSED;
    }
    const std::string viewer = find_viewer();
    if (viewer.empty()) {
        say(std::string("show: the viewer texturen is neither beside tgatool, nor in ") + TEXTUREN_INSTALL_BINDIR +
            ", nor on the PATH");
        return EXIT_REFUSED;
    }
    const TemporaryDirectory directory;
    if (directory.path().empty()) {
        say(std::string("show: cannot make a temporary directory: ") + std::strerror(errno));
        return EXIT_REFUSED;
    }
    if (!make_texture(picture, mode, directory.path() + "/textur.tga")) return EXIT_REFUSED;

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
    "The viewer is $TEXTUREN_VIEWER when set, else the texturen beside tgatool, else the one installed with it, "
    "else the first on the PATH. Without a display (DISPLAY unset) and without --png, show says so and does "
    "nothing.\n",
    "Exit status: 0 when the viewer's window was closed (with --png: the frame was saved), else the viewer's own "
    "(255: it could not use the texture); 1 when PICTURE was refused, there is no display, or no frame could be "
    "saved; 2 a usage error.\n",
    TAKES_STREAMS,
    OPTIONS,
    std::size(OPTIONS),
    run,
};

// tgatool show --png: a private Xvfb, the viewer on it, its window found by its
// title and read back with XGetImage once the first frame is drawn, and the frame
// written with libpng.

#include "capture.h"

#include "show.h"
#include "tgatool.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Generous: the sanitizer build starts and draws several times slower.
constexpr auto WINDOW_WAIT = std::chrono::seconds(30);
constexpr auto POLL = std::chrono::milliseconds(100);
// Frames taken until two in a row agree: the first comes just after the window.
constexpr int FRAME_TRIES = 50;
constexpr const char* WINDOW_TITLE = "Texturen";

// The screen the viewer's 800 x 600 window fits on, as scripts/test's Xvfb.
constexpr const char* SCREEN = "1280x1024x24";

// A frame as 8-bit R, G, B, top row first.
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// XGetImage of a window that has just gone away is an X error; by default Xlib
// ends the process for it. Here it only means no frame this time.
bool x_error_seen = false;
int note_x_error(Display* /*display*/, XErrorEvent* /*error*/) {
    x_error_seen = true;
    return 0;
}

// The window titled WINDOW_TITLE at or below `top`, or 0: the tree walked with
// a list of windows still to look at.
Window find_titled(Display* display, Window top) {
    std::vector<Window> waiting{top};
    while (!waiting.empty()) {
        const Window window = waiting.back();
        waiting.pop_back();
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            const bool found = std::strcmp(name, WINDOW_TITLE) == 0;
            XFree(name);
            if (found) return window;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) continue;
        waiting.insert(waiting.end(), children, children + count);
        if (children) XFree(children);
    }
    return 0;
}

int shift_of(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1UL)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

bool take_frame(Display* display, Window window, Frame* frame) {
    XWindowAttributes attributes;
    x_error_seen = false;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    XSync(display, False);
    if (!image || x_error_seen) {
        if (image) XDestroyImage(image);
        return false;
    }
    frame->width = image->width;
    frame->height = image->height;
    frame->rgb.resize(static_cast<std::size_t>(image->width) * image->height * 3);
    const int red = shift_of(image->red_mask), green = shift_of(image->green_mask), blue = shift_of(image->blue_mask);
    std::uint8_t* out = frame->rgb.data();
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            *out++ = static_cast<std::uint8_t>((pixel & image->red_mask) >> red);
            *out++ = static_cast<std::uint8_t>((pixel & image->green_mask) >> green);
            *out++ = static_cast<std::uint8_t>((pixel & image->blue_mask) >> blue);
        }
    }
    XDestroyImage(image);
    return true;
}

bool all_black(const Frame& frame) {
    return std::all_of(frame.rgb.begin(), frame.rgb.end(), [](std::uint8_t byte) { return byte == 0; });
}

// libpng reports a failure by calling this, which must not return.
void png_failed(png_structp png, png_const_charp /*message*/) { std::longjmp(png_jmpbuf(png), 1); }

// Hands `frame` to libpng as an 8-bit RGB PNG for `file`; false when libpng
// failed (longjmp lands here, where no local changes after setjmp).
bool write_rows(png_structp png, png_infop info, std::FILE* file, const Frame& frame, png_bytep* rows) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

// Writes `frame` to `path` as an 8-bit RGB PNG; a failed write leaves no new
// file behind.
bool write_png(const Frame& frame, const char* path) {
    // Written beside `path` and renamed over it once complete, so that a failed
    // write leaves a file that was there as it was.
    std::string temporary = std::string(path) + ".tgatool-XXXXXX";
    const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) return false;
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);  // a new file's permissions, not mkstemp's 0600
    std::FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        close(descriptor);
        std::remove(temporary.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows(static_cast<std::size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y)
        rows[static_cast<std::size_t>(y)] =
            const_cast<png_bytep>(&frame.rgb[static_cast<std::size_t>(y) * frame.width * 3]);
    bool written = info && write_rows(png, info, file, frame, rows.data());
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0) written = false;
    if (written && std::rename(temporary.c_str(), path) != 0) written = false;
    if (!written) std::remove(temporary.c_str());
    return written;
}

// A private X server, ended with the object.
class PrivateServer {
public:
    explicit PrivateServer(const std::string& xvfb) {
        int pipe_ends[2];
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // The server writes its display number to the one end it keeps.
            const int write_end = dup(pipe_ends[1]);
            const int quiet = open("/dev/null", O_RDWR);
            if (write_end < 0 || quiet < 0 || dup2(quiet, 0) < 0 || dup2(quiet, 1) < 0 || dup2(quiet, 2) < 0)
                _exit(127);
            const std::string fd = std::to_string(write_end);
            execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", SCREEN, "-nolisten", "tcp",
                  "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_ends[1]);
        if (pid_ > 0) {
            char number[32] = {};
            std::size_t length = 0;
            ssize_t got = 0;
            while (length + 1 < sizeof number &&
                   ((got = read(pipe_ends[0], number + length, sizeof number - 1 - length)) > 0 ||
                    (got < 0 && errno == EINTR))) {
                if (got > 0) length += static_cast<std::size_t>(got);
                if (std::memchr(number, '\n', length)) break;
            }
            if (length > 0 && std::memchr(number, '\n', length))
                name_ = ":" + std::string(number, std::strcspn(number, "\n"));
        }
        close(pipe_ends[0]);
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;
    ~PrivateServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // The display's name, ":N", or empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace

Capture capture_first_frame(const std::string& viewer, const std::string& directory, const char* png) {
    const std::string xvfb = find_on_path("Xvfb");
    if (xvfb.empty())
        return {false, EXIT_REFUSED, "--png needs Xvfb, which is not installed: install the xvfb package"};
    const PrivateServer server(xvfb);
    if (server.name().empty()) return {false, EXIT_REFUSED, "--png: Xvfb did not start"};
    Display* display = XOpenDisplay(server.name().c_str());
    if (!display) return {false, EXIT_REFUSED, "--png: cannot connect to the private Xvfb " + server.name()};
    XSetErrorHandler(note_x_error);

    const pid_t pid = start_viewer(viewer, directory, server.name().c_str());
    if (pid < 0) {
        XCloseDisplay(display);
        return {false, EXIT_REFUSED, "cannot start " + viewer + ": " + std::strerror(errno)};
    }
    // Waits for the window while the viewer lives: a refused texture ends it first.
    Window window = 0;
    int wait_status = 0;
    bool ended = false;
    for (auto deadline = std::chrono::steady_clock::now() + WINDOW_WAIT;
         !window && std::chrono::steady_clock::now() < deadline;) {
        window = find_titled(display, DefaultRootWindow(display));
        if (window) break;
        if (waitpid(pid, &wait_status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(POLL);
    }
    Frame frame, previous;
    bool settled = false;
    for (int i = 0; window && i < FRAME_TRIES && !settled; ++i) {
        if (take_frame(display, window, &frame)) {
            settled = !all_black(frame) && frame.width == previous.width && frame.height == previous.height &&
                      frame.rgb == previous.rgb;
            if (!settled) std::swap(frame, previous);
        }
        if (!settled) std::this_thread::sleep_for(POLL);
    }
    // A picture all black never settles by that rule: its last frame is the frame.
    if (window && !settled && !previous.rgb.empty()) std::swap(frame, previous);
    XCloseDisplay(display);
    if (!ended) {
        kill(pid, SIGTERM);
        waitpid(pid, &wait_status, 0);
    }
    if (!window) {
        if (!ended) return {false, EXIT_REFUSED, "the viewer opened no window"};
        // A refused texture, which show words itself.
        const int status = status_of(wait_status);
        if (status == VIEWER_REFUSED) return {false, status, ""};
        return {false, status == 0 ? EXIT_REFUSED : status,
                "the viewer ended with status " + std::to_string(status) + " before it opened a window"};
    }
    if (frame.rgb.empty()) return {false, EXIT_REFUSED, "no frame could be read from the viewer's window"};
    if (!write_png(frame, png))
        return {false, EXIT_REFUSED, std::string("cannot write ") + png + ": " + std::strerror(errno)};
    return {true, EXIT_OK, ""};
}

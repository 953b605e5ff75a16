// tgatool show --png: a private Xvfb, the viewer on it, its window found by its
// title and read back with XGetImage once the first frame is drawn, and the frame
// written as PNG as every output of tgatool is.

#include "capture.h"

#include "children.h"
#include "png_write.h"
#include "show.h"
#include "tgatool.h"
#include "x_cookie.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
    for (int y = 0; y < image->height; ++y) {
        // Bottom row first, as the module's records hold pictures.
        std::uint8_t* out = &frame->rgb[static_cast<std::size_t>(image->height - 1 - y) * image->width * 3];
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

// The authority file of the private server, in show's private directory.
constexpr const char* AUTHORITY_FILE = "xauthority";

// A private X server, ended with the object. It lets in only the clients given
// its cookie (x_cookie.h), and none over the network.
class PrivateServer {
public:
    PrivateServer(const std::string& xvfb, const std::string& directory)
        : authority_(directory + "/" + AUTHORITY_FILE) {
        if (!write_x_cookie(authority_, &why_)) return;
        int pipe_ends[2];
        if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
            why_ = std::string("--png: cannot start Xvfb: ") + std::strerror(errno);
            return;
        }
        // The server writes its display number to the one end it keeps.
        ChildSetup setup;
        setup.program = xvfb;
        setup.arguments = {"Xvfb",  "-displayfd", std::to_string(pipe_ends[1]),
                           "-auth", authority_,   "-screen",
                           "0",     SCREEN,       "-nolisten",
                           "tcp",   "-noreset"};
        setup.quiet = true;
        setup.keep = pipe_ends[1];
        const bool started = start_child(setup, &child_);
        const int error = errno;
        close(pipe_ends[1]);
        if (!started) {
            close(pipe_ends[0]);
            why_ = "--png: cannot run " + xvfb + ": " + std::strerror(error);
            return;
        }
        char number[32] = {};
        std::size_t length = 0;
        ssize_t got = 0;
        while (length + 1 < sizeof number &&
               ((got = read(pipe_ends[0], number + length, sizeof number - 1 - length)) > 0 ||
                (got < 0 && errno == EINTR))) {
            if (got > 0) length += static_cast<std::size_t>(got);
            if (std::memchr(number, '\n', length)) break;
        }
        close(pipe_ends[0]);
        if (length > 0 && std::memchr(number, '\n', length))
            name_ = ":" + std::string(number, std::strcspn(number, "\n"));
        else
            why_ = "--png: Xvfb did not start";
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;
    ~PrivateServer() { end_child(&child_); }
    // Why the server is not there, or empty when it runs.
    const std::string& why() const { return why_; }
    // The display's name, ":N".
    const std::string& name() const { return name_; }
    // The file of its cookie, for its clients' XAUTHORITY.
    const std::string& authority() const { return authority_; }

private:
    Child child_;
    std::string authority_, name_, why_;
};

}  // namespace

Capture capture_first_frame(const std::string& viewer, const std::string& directory, const char* png) {
    const std::string xvfb = find_on_path("Xvfb");
    if (xvfb.empty()) return {EXIT_REFUSED, "--png needs Xvfb, which is not installed: install the xvfb package"};
    const PrivateServer server(xvfb, directory);
    if (!server.why().empty()) return {EXIT_REFUSED, server.why()};
    // tgatool's own connection holds the cookie as the viewer's does.
    if (setenv("XAUTHORITY", server.authority().c_str(), 1) != 0)
        return {EXIT_REFUSED, std::string("--png: ") + std::strerror(errno)};
    Display* display = XOpenDisplay(server.name().c_str());
    if (!display) return {EXIT_REFUSED, "--png: cannot connect to the private Xvfb " + server.name()};
    XSetErrorHandler(note_x_error);

    Child child;
    if (!start_viewer(viewer, directory, {"DISPLAY=" + server.name(), "XAUTHORITY=" + server.authority()}, &child)) {
        const int error = errno;
        XCloseDisplay(display);
        return {EXIT_REFUSED, "cannot start " + viewer + ": " + std::strerror(error)};
    }
    // Waits for the window while the viewer lives: a refused texture ends it first.
    Window window = 0;
    int wait_status = 0;
    bool ended = false;
    for (auto deadline = std::chrono::steady_clock::now() + WINDOW_WAIT;
         !window && std::chrono::steady_clock::now() < deadline;) {
        window = find_titled(display, DefaultRootWindow(display));
        if (window) break;
        if (child_ended(&child, false, &wait_status)) {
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
    if (!ended) wait_status = end_child(&child);
    if (!window) {
        if (!ended) return {EXIT_REFUSED, "the viewer opened no window"};
        // A refused texture, which show words itself.
        const int status = status_of(wait_status);
        if (status == VIEWER_REFUSED) return {status, ""};
        return {status == 0 ? EXIT_REFUSED : status,
                "the viewer ended with status " + std::to_string(status) + " before it opened a window"};
    }
    if (frame.rgb.empty()) return {EXIT_REFUSED, "no frame could be read from the viewer's window"};
    TgaImage picture{};
    picture.image_type = 2;
    picture.bits_per_pixel = 24;
    picture.width = static_cast<std::int16_t>(frame.width);
    picture.height = static_cast<std::int16_t>(frame.height);
    picture.pixels = frame.rgb.data();
    // A failure is said by write_over, naming the file.
    if (write_over(png, [&picture](const char* path) { return png_write(path, picture); }) != EXIT_OK)
        return {EXIT_REFUSED, ""};
    return {EXIT_OK, ""};
}

// viewer_bench: texturen against teapot_reference, the smallest GLUT program that
// draws the same teapot with the same state, on the X display in DISPLAY (the
// scripts give it a private Xvfb).
//
// Each round starts each program once, in turn, in a directory holding the default
// texture, with frame_clock preloaded, which reports every buffer swap. Measured:
// the time from just before the process is started to its first swap, and the
// time per frame over a burst of arrow keys, each key sent (as a KeyPress event to
// the program's window) once the frame of the one before it is out.
//
//     viewer_bench [--rounds N] [--keys N]

#include "bench_report.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Frame {
    double seconds;  // on the monotonic clock, as bench_now
    std::uint64_t window;
};

struct Program {
    const char* label;
    const char* path;
};

// The next frame the program reports, or false after `timeout` seconds.
bool next_frame(int fd, double timeout, Frame* frame) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(timeout * 1000)) <= 0) return false;
    std::uint64_t raw[2];
    if (read(fd, raw, sizeof raw) != static_cast<ssize_t>(sizeof raw)) return false;
    frame->seconds = static_cast<double>(raw[0]) * 1e-9;
    frame->window = raw[1];
    return true;
}

void send_key(Display* display, std::uint64_t window, KeySym key) {
    XKeyEvent event{};
    event.type = KeyPress;
    event.display = display;
    event.window = static_cast<Window>(window);
    event.root = DefaultRootWindow(display);
    event.subwindow = None;
    event.time = CurrentTime;
    event.x = event.y = event.x_root = event.y_root = 1;
    event.same_screen = True;
    event.keycode = XKeysymToKeycode(display, key);
    XSendEvent(display, event.window, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
    XFlush(display);
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "viewer_bench: %s\n", what.c_str());
    std::exit(1);
}

struct Times {
    double start_to_first_frame;
    double per_frame;
};

// One run of `program`.
Times run_once(const Program& program, const std::string& dir, Display* display, int keys) {
    Times times{};
    int fds[2];
    if (pipe(fds) != 0) fail("no pipe");
    const double started = bench_now();
    const pid_t pid = fork();
    if (pid < 0) fail("no fork");
    if (pid == 0) {
        close(fds[0]);
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("LD_PRELOAD", FRAME_CLOCK_PATH, 1);
        setenv("TEXTUREN_FRAME_FD", std::to_string(fds[1]).c_str(), 1);
        execl(program.path, program.path, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    Frame first{};
    if (!next_frame(fds[0], 60, &first)) fail(std::string(program.label) + " drew no frame");
    times.start_to_first_frame = first.seconds - started;

    // The frames that start-up itself brings (exposure, the first resize) come
    // first; the burst begins once the program has been quiet for a moment.
    Frame drawn = first;
    while (next_frame(fds[0], 0.3, &drawn)) {
    }
    const KeySym turns[] = {XK_Right, XK_Up, XK_Left, XK_Down};
    const double burst = bench_now();
    for (int i = 0; i < keys; ++i) {
        send_key(display, first.window, turns[i % 4]);
        if (!next_frame(fds[0], 10, &drawn)) fail(std::string(program.label) + " drew no frame for a key");
    }
    times.per_frame = (drawn.seconds - burst) / keys;

    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(fds[0]);
    return times;
}

std::string texture_dir() {
    char name[] = "/tmp/texturen-viewer-bench-XXXXXX";
    if (!mkdtemp(name)) fail("cannot make a directory");
    std::string dir = name;
    if (symlink(TEXTURE_PATH, (dir + "/textur.tga").c_str()) != 0) fail("cannot link the texture");
    return dir;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 11, keys = 40;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--keys") == 0 && i + 1 < argc) {
            keys = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: viewer_bench [--rounds N] [--keys N]\n");
            return 2;
        }
    }
    if (rounds < 1) rounds = 1;
    if (keys < 1) keys = 1;
    Display* display = XOpenDisplay(nullptr);
    if (!display) fail("no X display (DISPLAY unset?)");
    const std::string dir = texture_dir();

    const Program programs[] = {{"texturen", TEXTUREN_PATH}, {"reference", REFERENCE_PATH}};
    const std::string group = "viewer, 800x600";
    std::vector<BenchCase> cases;
    for (const Program& p : programs) {
        cases.push_back(BenchCase{group, std::string(p.label) + ": start to first frame", 0, "", 1, nullptr, {}});
        cases.push_back(BenchCase{group, std::string(p.label) + ": time per frame", 0, "", 1, nullptr, {}});
    }
    std::printf("viewer_bench: %d rounds after one to warm up, %d keys per burst, display %s\n", rounds, keys,
                DisplayString(display));
    std::fflush(stdout);
    for (int round = 0; round <= rounds; ++round) {
        for (std::size_t p = 0; p < 2; ++p) {
            const Times times = run_once(programs[p], dir, display, keys);
            // The first round only warms caches and the X server up.
            if (round == 0) continue;
            cases[2 * p].seconds.push_back(times.start_to_first_frame);
            cases[2 * p + 1].seconds.push_back(times.per_frame);
        }
        if (round > 0) std::fprintf(stderr, "\rround %d of %d", round, rounds);
    }
    std::fprintf(stderr, "\n");
    unlink((dir + "/textur.tga").c_str());
    rmdir(dir.c_str());
    XCloseDisplay(display);

    bench_print_medians(cases);
    const BenchCase &start = cases[0], &frame = cases[1], &reference_start = cases[2], &reference_frame = cases[3];
    bench_print_ratios({{&start, &reference_start, 1.05, true}, {&frame, &reference_frame, 1.05, true}}, {});
    return 0;
}

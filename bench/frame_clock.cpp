// frame_clock: preloaded into a GLUT program (LD_PRELOAD), it reports every frame
// to whoever started the program: after each glXSwapBuffers, the time on the
// monotonic clock (nanoseconds) and the window, 16 bytes written to the file
// descriptor named by TEXTUREN_FRAME_FD. The program itself stays unchanged.

#include <GL/glx.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

using SwapBuffers = void (*)(Display*, GLXDrawable);

int report_fd() {
    static const int fd = [] {
        const char* text = std::getenv("TEXTUREN_FRAME_FD");
        return text ? std::atoi(text) : -1;
    }();
    return fd;
}

}  // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static const auto real = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (real) real(display, drawable);
    const int fd = report_fd();
    if (fd < 0) return;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t frame[2] = {
        static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec),
        static_cast<std::uint64_t>(drawable)};
    if (write(fd, frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) {
        // The reader has gone; nothing to tell.
    }
}

// Linked into every program that opens a GL context under LeakSanitizer: the GL
// tests and, in the sanitizer build, texturen itself. It keeps Mesa's software
// driver loaded until the process has ended.
//
// Mesa unloads the driver when GLUT closes the display at exit, before
// LeakSanitizer looks: the driver's lifetime allocations would then show as
// leaks from an "<unknown module>" that no suppression can name. Loaded once
// more here with RTLD_NODELETE, before main, it stays, and tests/lsan.supp can
// name it. Nothing here allocates or frees for the project, so the project's own
// leaks are still reported.

#include <dlfcn.h>

namespace {

__attribute__((constructor)) void keep_gl_driver_loaded() {
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
}

}  // namespace

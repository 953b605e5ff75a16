// Keeps the GL driver's libraries loaded until the process ends.
//
// Mesa unloads its driver when GLUT closes the display at exit, before
// LeakSanitizer looks: the driver's lifetime allocations then show as leaks from
// an "<unknown module>" that no suppression can name. Loaded once more here with
// RTLD_NODELETE, they stay, and tests/lsan.supp can name them.

#ifndef TEXTUREN_TESTS_GL_TEST_CONTEXT_H
#define TEXTUREN_TESTS_GL_TEST_CONTEXT_H

#include <dlfcn.h>

inline void keep_gl_driver_loaded() {
    static const char* const libraries[] = {
        "libGLX_mesa.so.0",
        "libglapi.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
    };
    for (const char* library : libraries) dlopen(library, RTLD_NOW | RTLD_NODELETE);
}

#endif

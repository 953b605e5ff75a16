// A library that the viewer tests put into the viewer with LD_PRELOAD: it keeps
// the GL driver loaded until the process ends, so that the leak suppressions can
// name it (see gl_test_context.h). The program itself is left as it ships.

#include "gl_test_context.h"

__attribute__((constructor)) static void keep_gl_driver_loaded_from_the_start() { keep_gl_driver_loaded(); }

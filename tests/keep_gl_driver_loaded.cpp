// Linked into texturen in the sanitizer build only: keeps the GL driver loaded
// until LeakSanitizer has looked, so that tests/lsan.supp can name the driver's
// lifetime allocations (see gl_test_context.h). Leaks of the project's own code
// are still reported.

#include "gl_test_context.h"

namespace {

const bool driver_kept = (keep_gl_driver_loaded(), true);

}  // namespace

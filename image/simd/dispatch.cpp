// The run-time choice between the plain loops and their AVX2 forms.

#include "simd/dispatch.h"

#include "testing/switches.h"

bool tga_plain_loops_pinned = false;  // set only by the test build's switch

namespace {

bool processor_has_avx2() {
#if defined(__x86_64__) || defined(__i386__)
    // Also checks that the system saves the wide registers across task switches.
    // The grey-scale form needs FMA as well, which every AVX2 processor has so far.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

}  // namespace

bool tga_use_avx2() {
    static const bool has_avx2 = processor_has_avx2();
    return has_avx2 && !tga_plain_loops_pinned;
}

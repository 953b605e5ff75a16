// The run-time choice between the plain loops and their AVX2 and AVX-512 VBMI
// forms.

#include "simd/dispatch.h"

namespace texturen::detail {

Kernels widest_kernels = Kernels::vbmi;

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

bool processor_has_vbmi() {
#if defined(__x86_64__) || defined(__i386__)
    // As for AVX2, the compiler's runtime also checks that the system saves the
    // state these use: the opmask and both halves of the 512-bit registers.
    return processor_has_avx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
#else
    return false;
#endif
}

}  // namespace

bool use_avx2() {
    static const bool has_avx2 = processor_has_avx2();
    return has_avx2 && widest_kernels != Kernels::plain;
}

bool use_vbmi() {
    static const bool has_vbmi = processor_has_vbmi();
    return has_vbmi && widest_kernels == Kernels::vbmi;
}

}  // namespace texturen::detail

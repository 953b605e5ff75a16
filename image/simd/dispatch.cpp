// The run-time choice between the plain loops and their AVX2 and AVX-512 VBMI
// forms.

#include "simd/dispatch.h"

#include "testing/switches.h"

TgaKernels tga_widest_kernels = TgaKernels::vbmi;  // lowered only by the test build's switches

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

bool tga_use_avx2() {
    static const bool has_avx2 = processor_has_avx2();
    return has_avx2 && tga_widest_kernels != TgaKernels::plain;
}

bool tga_use_vbmi() {
    static const bool has_vbmi = processor_has_vbmi();
    return has_vbmi && tga_widest_kernels == TgaKernels::vbmi;
}

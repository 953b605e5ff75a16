// The run-time choice between the plain loops and their AVX2 and AVX-512 VBMI
// forms.

#include "simd/dispatch.h"

#include "testing/switches.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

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
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE)) return false;
    // The instructions are there (leaf 7)...
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const unsigned needed_ebx = bit_AVX512F | bit_AVX512BW | bit_AVX512VL;
    if ((ebx & needed_ebx) != needed_ebx || !(ecx & bit_AVX512VBMI)) return false;
    // ...and the system saves the state they use: the SSE, AVX, opmask and both
    // halves of the 512-bit registers (XCR0 bits 1, 2, 5, 6, 7).
    unsigned xcr0_low = 0, xcr0_high = 0;
    asm("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    constexpr unsigned ZMM_STATE = 0xe6;
    return (xcr0_low & ZMM_STATE) == ZMM_STATE && processor_has_avx2();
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

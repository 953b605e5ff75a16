// What the AVX2 kernels share. Internal to the module.

#ifndef TEXTUREN_IMAGE_SIMD_AVX2_H
#define TEXTUREN_IMAGE_SIMD_AVX2_H

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Compiled per function (__attribute__((target("avx2")))) and chosen at run time
// (simd/dispatch.h): the rest of the module stays plain x86-64.
#define TEXTUREN_HAVE_AVX2_FORMS 1
#endif

#endif

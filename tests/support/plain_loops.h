// Runs a test's block with one form of the module's kernels pinned: the plain
// loops, AVX2, or AVX-512 VBMI (each where the processor has it, the next
// narrower where it does not), and restores the default afterwards.

#ifndef TEXTUREN_TESTS_PLAIN_LOOPS_H
#define TEXTUREN_TESTS_PLAIN_LOOPS_H

#include "simd/dispatch.h"
#include "testing/switches.h"

struct LoopForm {
    explicit LoopForm(TgaKernels widest) { tga_pin_kernels(widest); }
    ~LoopForm() { tga_pin_kernels(TgaKernels::vbmi); }
    LoopForm(const LoopForm&) = delete;
    LoopForm& operator=(const LoopForm&) = delete;
};

// Every form, widest first; a test loops over these.
constexpr TgaKernels LOOP_FORMS[] = {TgaKernels::vbmi, TgaKernels::avx2, TgaKernels::plain};

// The form that runs while `widest` is pinned, in words.
inline const char* loop_form_name(TgaKernels widest) {
    if (widest == TgaKernels::plain) return "plain loops";
    if (widest == TgaKernels::vbmi && tga_use_vbmi()) return "AVX-512 VBMI forms";
    if (tga_use_avx2()) return widest == TgaKernels::vbmi ? "AVX2 forms (no VBMI on this processor)" : "AVX2 forms";
    return "plain loops (no AVX2 on this processor)";
}

#endif

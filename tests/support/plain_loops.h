// Runs a test's block with one form of the module's kernels pinned: the plain
// loops, AVX2, or AVX-512 VBMI (each where the processor has it, the next
// narrower where it does not), and restores the default afterwards.

#ifndef TEXTUREN_TESTS_PLAIN_LOOPS_H
#define TEXTUREN_TESTS_PLAIN_LOOPS_H

#include "simd/dispatch.h"
#include "testing/switches.h"

struct LoopForm {
    explicit LoopForm(texturen::detail::Kernels widest) { texturen::detail::pin_kernels(widest); }
    ~LoopForm() { texturen::detail::pin_kernels(texturen::detail::Kernels::vbmi); }
    LoopForm(const LoopForm&) = delete;
    LoopForm& operator=(const LoopForm&) = delete;
};

// Every form, widest first; a test loops over these.
constexpr texturen::detail::Kernels LOOP_FORMS[] = {texturen::detail::Kernels::vbmi, texturen::detail::Kernels::avx2,
                                                    texturen::detail::Kernels::plain};

// The form that runs while `widest` is pinned, in words.
inline const char* loop_form_name(texturen::detail::Kernels widest) {
    if (widest == texturen::detail::Kernels::plain) return "plain loops";
    if (widest == texturen::detail::Kernels::vbmi && texturen::detail::use_vbmi()) return "AVX-512 VBMI forms";
    if (texturen::detail::use_avx2())
        return widest == texturen::detail::Kernels::vbmi ? "AVX2 forms (no VBMI on this processor)" : "AVX2 forms";
    return "plain loops (no AVX2 on this processor)";
}

#endif

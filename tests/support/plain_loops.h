// Runs a test's block with the module's plain loops pinned, or with the fast forms
// the processor allows, and restores the default afterwards.

#ifndef TEXTUREN_TESTS_PLAIN_LOOPS_H
#define TEXTUREN_TESTS_PLAIN_LOOPS_H

#include "simd/dispatch.h"
#include "testing/switches.h"

struct LoopForm {
    explicit LoopForm(bool plain) { tga_force_plain_loops(plain); }
    ~LoopForm() { tga_force_plain_loops(false); }
    LoopForm(const LoopForm&) = delete;
    LoopForm& operator=(const LoopForm&) = delete;
};

// Both forms, fast first; a test loops over these.
constexpr bool LOOP_FORMS[] = {false, true};

inline const char* loop_form_name(bool plain) {
    if (plain) return "plain loops";
    return tga_use_avx2() ? "AVX2 forms" : "plain loops (no AVX2 on this processor)";
}

#endif

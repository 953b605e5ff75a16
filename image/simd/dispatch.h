// Which form of the module's inner loops runs. Internal to the module.
//
// The red/blue exchange and the grey-scale formula each have an AVX2 form beside
// the plain loop; the red/blue exchange of 3-byte pixels and the colour map's
// look-up of 8-bit indices have an AVX-512 VBMI form too. The choice is made at
// run time from what the processor offers, so the default build needs no -march
// flag and runs anywhere. Tests pin narrower forms to check the wider ones against
// them; the benchmark does so to time them.

#ifndef TEXTUREN_IMAGE_TGA_DISPATCH_H
#define TEXTUREN_IMAGE_TGA_DISPATCH_H

namespace texturen::detail {

// The widest form the module may choose: the plain loops, AVX2, or AVX-512 VBMI
// (the default), each where the processor has it and a narrower one where it does
// not. Only the test library's switch (testing/switches.h) lowers it, so that tests
// hold the forms to each other and the benchmark times each.
enum class Kernels { plain, avx2, vbmi };
extern Kernels widest_kernels;

// True when the processor has AVX2 (and FMA) and the plain loops are not pinned.
bool use_avx2();

// True when the processor has AVX-512 F, BW, VL and VBMI, the system saves the
// opmask and 512-bit registers across task switches, and no narrower form is
// pinned.
bool use_vbmi();

}  // namespace texturen::detail

#endif

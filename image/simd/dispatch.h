// Which form of the module's inner loops runs. Internal to the module.
//
// The red/blue exchange and the grey-scale formula each have an AVX2 form beside
// the plain loop. The choice is made at run time from what the processor offers, so
// the default build needs no -march flag and runs anywhere. Tests pin the plain
// loops to check the fast forms against them; the benchmark does so to time them.

#ifndef TEXTUREN_IMAGE_TGA_DISPATCH_H
#define TEXTUREN_IMAGE_TGA_DISPATCH_H

// True when the processor has AVX2 (and FMA) and the plain loops are not pinned.
bool tga_use_avx2();

#endif

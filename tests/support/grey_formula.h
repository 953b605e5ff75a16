// The grey-scale formula stated apart from the module, for checking it.
//
// Each product is stored in a volatile variable and read back before it is added:
// a value read from memory cannot be fused with the multiplication that made it,
// so no compiler or flag can turn a product and a sum into one fused multiply-add,
// which rounds once where the formula rounds twice ((7, 7, 7) would give 6).

#ifndef TEXTUREN_TESTS_GREY_FORMULA_H
#define TEXTUREN_TESTS_GREY_FORMULA_H

#include <cstdint>

inline std::uint8_t grey_formula(int r, int g, int b) {
    volatile double red = 0.30 * r;
    volatile double green = 0.59 * g;
    volatile double blue = 0.11 * b;
    return static_cast<std::uint8_t>((red + green) + blue);  // truncates toward zero
}

#endif

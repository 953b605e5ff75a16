// What the AVX-512 VBMI kernels share. Internal to the module.

#ifndef TEXTUREN_IMAGE_SIMD_VBMI_H
#define TEXTUREN_IMAGE_SIMD_VBMI_H

#include <cstdint>

namespace texturen::detail {

#if defined(__x86_64__) || defined(__i386__)
#define TEXTUREN_HAVE_VBMI_FORMS 1
// Per function, as the AVX2 forms are: the rest of the module stays plain x86-64.
#define TEXTUREN_VBMI_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))
#endif

// The byte mask of a 64-byte register's first `bytes` bytes (none below 0, all
// from 64 on): what a span's last, partial register loads and stores.
constexpr std::uint64_t first_bytes(std::int64_t bytes) {
    return bytes <= 0 ? 0 : bytes >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bytes) - 1;
}

}  // namespace texturen::detail

#endif

// How much memory tgatool gives one picture's pixels.

#include "memory_limit.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Written once, before a command runs; read by every thread after.
std::uint64_t limit = DEFAULT_MAX_MEMORY;

// The largest bytes a pixel of a decoded picture takes.
constexpr std::uint64_t MOST_PIXEL_BYTES = 4;

}  // namespace

std::uint64_t max_memory() { return limit; }

bool set_max_memory(const char* text) {
    if (!std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(text, &end, 10);
    if (errno != 0 || number == 0) return false;
    int shift = 0;
    switch (std::tolower(static_cast<unsigned char>(*end))) {
        case '\0': break;
        case 'k': shift = 10; break;
        case 'm': shift = 20; break;
        case 'g': shift = 30; break;
        case 't': shift = 40; break;
        default: return false;
    }
    if (shift != 0) ++end;
    if (shift != 0 && (std::strcmp(end, "iB") == 0 || std::strcmp(end, "B") == 0)) end += std::strlen(end);
    if (*end != '\0' || number > (UINT64_MAX >> shift)) return false;
    limit = static_cast<std::uint64_t>(number) << shift;
    return true;
}

std::string memory_size_text(std::uint64_t bytes) {
    const char* const units[] = {"TiB", "GiB", "MiB", "KiB"};
    int shift = 40;
    for (const char* unit : units) {
        if (bytes % (std::uint64_t{1} << shift) == 0) return std::to_string(bytes >> shift) + " " + unit;
        shift -= 10;
    }
    return std::to_string(bytes) + " bytes";
}

TgaDecodeOptions decode_options() { return TgaDecodeOptions{limit}; }

std::string refusal_reason(const TgaImage& refused) {
    std::string reason = refused.reason[0] ? refused.reason : tga_status_text(refused.status);
    // The decoders say TGA_ERR_MEMORY both when the limit refuses a picture and
    // when the system has no memory for one within it: a picture that could not
    // exceed the limit is the system's.
    const std::uint64_t most = static_cast<std::uint64_t>(refused.width < 0 ? 0 : refused.width) *
                               static_cast<std::uint64_t>(refused.height < 0 ? 0 : refused.height) * MOST_PIXEL_BYTES;
    if (refused.status == TGA_ERR_MEMORY && most > limit)
        reason += ": tgatool takes at most " + memory_size_text(limit) + " of pixels a picture, which " +
                  MAX_MEMORY_OPTION + " SIZE raises";
    return reason;
}

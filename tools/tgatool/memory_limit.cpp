// How much memory tgatool gives one picture's pixels.

#include "memory_limit.h"

#include "command_line.h"

namespace {

// Written once, before a command runs; read by every thread after.
std::uint64_t limit = DEFAULT_MAX_MEMORY;

// The largest bytes a pixel of a decoded picture takes.
constexpr std::uint64_t MOST_PIXEL_BYTES = 4;

}  // namespace

std::uint64_t max_memory() { return limit; }

void set_max_memory(std::uint64_t bytes) { limit = bytes; }

TgaDecodeOptions decode_options() { return TgaDecodeOptions{limit}; }

std::string refusal_reason(const TgaImage& refused) {
    std::string reason = refused.reason[0] ? refused.reason : tga_status_text(refused.status);
    // The decoders say TGA_ERR_MEMORY both when the limit refuses a picture and
    // when the system has no memory for one within it: a picture that could not
    // exceed the limit is the system's.
    const std::uint64_t most = static_cast<std::uint64_t>(refused.width < 0 ? 0 : refused.width) *
                               static_cast<std::uint64_t>(refused.height < 0 ? 0 : refused.height) * MOST_PIXEL_BYTES;
    if (refused.status == TGA_ERR_MEMORY && most > limit)
        reason += ": tgatool takes at most " + size_text(limit) + " of pixels a picture, which " + MAX_MEMORY_OPTION +
                  " SIZE raises";
    return reason;
}

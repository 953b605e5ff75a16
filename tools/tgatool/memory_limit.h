// How much memory tgatool gives one picture's pixels (--max-memory, which the
// command line reads for every command whose row says READS_PICTURES): every
// command that reads a picture, TGA or of another format, refuses one whose
// decoded pixels would take more, before it reserves them.

#ifndef TEXTUREN_TOOLS_MEMORY_LIMIT_H
#define TEXTUREN_TOOLS_MEMORY_LIMIT_H

#include "texturen/tga.h"

#include <cstdint>
#include <string>

// The option that raises the limit.
constexpr const char* MAX_MEMORY_OPTION = "--max-memory";

// By default, 512 MiB: a 16384 x 8192 picture with alpha, or a photo of 170
// million pixels, fits; and a batch on a small machine (two cores, a few GB),
// each job holding its picture and at most as much again for a turn or an
// encode, does not run it out of memory however small the files that declare
// more.
constexpr std::uint64_t DEFAULT_MAX_MEMORY = std::uint64_t{512} << 20;

// The limit now: the default, or what --max-memory set.
std::uint64_t max_memory();

// Sets the limit to `bytes` (above 0). Called before a command runs, so that
// the threads of a batch only read it.
void set_max_memory(std::uint64_t bytes);

// The decoder's options that hold the limit.
TgaDecodeOptions decode_options();

// The reason of a refused picture, TGA or not, and when the limit may be what
// refused it (TGA_ERR_MEMORY, a picture larger than the limit allows), how to
// raise it.
std::string refusal_reason(const TgaImage& refused);

#endif

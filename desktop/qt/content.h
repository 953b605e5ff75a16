// Whether the first bytes of a file begin a TGA file, for a program that names
// no format and lets the content decide (KDE's thumbnailer asks so). TGA has no
// signature at its start, so the header's fields must all be ones the decoder
// takes; and an icon or cursor directory, whose first bytes an uncompressed
// TGA header's resemble, is left to the icon reader.

#ifndef TEXTUREN_DESKTOP_QT_CONTENT_H
#define TEXTUREN_DESKTOP_QT_CONTENT_H

#include <cstddef>
#include <cstdint>

// The bytes the decision looks at: the TGA header and, to tell an icon directory
// from it, the first entry of that directory.
constexpr std::size_t TGA_CONTENT_BYTES = 22;

// `size` bytes from the start of a file (fewer than TGA_CONTENT_BYTES when the
// file is shorter). True when they begin a header whose every field is one a
// TGA writer gives and tga_decode takes (a colour-map type of 0 or 1, a type,
// depth and map that go together, sides of 1 to 32767), and are not an icon or
// cursor directory. The decoder itself is more lenient: a file it reads may
// still be no TGA file by content, and is read when the program names "tga".
bool begins_tga(const std::uint8_t* bytes, std::size_t size);

// True when the bytes begin a Windows icon or cursor (.ico, .cur) directory that
// holds at least one plausible entry.
bool begins_icon_directory(const std::uint8_t* bytes, std::size_t size);

#endif

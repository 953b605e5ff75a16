// tgatool info --short: one line a file, in columns.

#include "info_short.h"

#include "file_facts.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Whether the decoder gives the picture an alpha channel: the library's own rule.
bool has_alpha(const TgaInfo& info) {
    TgaForm form;
    return tga_decode_form(&info, &form) == TGA_OK && form.alpha;
}

std::string kind(const TgaInfo& info) {
    const int base_type = info.image_type >= 9 ? info.image_type - 8 : info.image_type;
    const char* name = base_type == 1 ? "colour-mapped" : base_type == 3 ? "grey" : "colour";
    return std::string(name) + (has_alpha(info) ? " with alpha" : "");
}

// The columns a terminal gives `text`: one for each UTF-8 character, so that a
// name such as "grün.tga" lines up with the others.
std::size_t display_width(const std::string& text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// The byte count stands right-aligned, so that sizes compare at a glance.
constexpr std::size_t BYTES_COLUMN = 5;

std::string padded(const std::string& text, std::size_t width, bool right) {
    const std::string padding(width - std::min(width, display_width(text)), ' ');
    return right ? padding + text : text + padding;
}

}  // namespace

ShortLine picture_line(const char* file, const TgaInfo& info, bool viewer_takes) {
    const bool run_length = info.image_type >= 9;
    return {file,
            {std::to_string(info.width) + "x" + std::to_string(info.height), kind(info),
             std::to_string(info.bits_per_pixel) + "-bit", origin_corner(info),
             run_length ? "run-length" : "uncompressed", std::to_string(info.file_size) + " bytes",
             viewer_takes ? "viewer takes it" : "viewer refuses it: tgatool copy mends it"},
            false};
}

ShortLine read_picture_line(const char* file, const TgaImage& read, const char* format, const char* coding,
                            std::int64_t size) {
    const int bits = read.bits_per_pixel;
    return {file,
            {std::to_string(read.width) + "x" + std::to_string(read.height),
             bits == 8    ? "grey"
             : bits == 24 ? "colour"
                          : "colour with alpha",
             std::to_string(bits) + "-bit", format, coding, std::to_string(size) + " bytes",
             "viewer refuses it: tgatool copy mends it"},
            false};
}

ShortLine reason_line(const char* file, const std::string& reason) { return {file, {reason}, true}; }

void print_short_lines(const std::vector<ShortLine>& lines) {
    std::size_t file_width = 0;
    std::vector<std::size_t> widths;
    for (const ShortLine& line : lines) {
        file_width = std::max(file_width, display_width(line.file));
        if (line.is_reason) continue;
        widths.resize(std::max(widths.size(), line.columns.size()), 0);
        for (std::size_t i = 0; i < line.columns.size(); ++i)
            widths[i] = std::max(widths[i], display_width(line.columns[i]));
    }
    for (const ShortLine& line : lines) {
        std::string text = padded(line.file, file_width, false);
        for (std::size_t i = 0; i < line.columns.size(); ++i) {
            // The last column runs to the end of the line, unpadded.
            const bool last = i + 1 == line.columns.size();
            text += "  " +
                    (line.is_reason || last ? line.columns[i] : padded(line.columns[i], widths[i], i == BYTES_COLUMN));
        }
        std::printf("%s\n", text.c_str());
    }
}

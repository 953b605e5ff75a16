// A TGA 2.0 extension area's fields in words.

#include "extension_area.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Words the extension area fields of a TgaInfo for the plain and JSON reports. The functions share
// no state, and an empty result means the field is unset, leaving the caller to choose how to show
// that.
std::string comments_text(const TgaInfo& info) {
    int lines = 4;
    while (lines > 0 && info.comments[lines - 1][0] == 0) --lines;
    std::string text;
    for (int line = 0; line < lines; ++line) {
        // A blank line between filled ones keeps its place: "a", "", "c" gives a, an empty line,
        // then c.
        if (line > 0) text += '\n';
        text += info.comments[line];
    }
    return text;
}

std::string date_time_text(const TgaInfo& info) {
    const std::uint16_t* t = info.date_time;
    if (t[0] == 0 && t[1] == 0 && t[2] == 0 && t[3] == 0 && t[4] == 0 && t[5] == 0) return "";
    char text[64];
    // The array starts month, day, year, so index 2 is printed first.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t[2], t[0], t[1], t[3], t[4], t[5]);
    return text;
}

std::string job_time_text(const TgaInfo& info) {
    char text[48];
    std::snprintf(text, sizeof text, "%u:%02u:%02u", info.job_time[0], info.job_time[1], info.job_time[2]);
    return text;
}

std::string software_version_text(const TgaInfo& info) {
    if (info.software_version == 0) return "";
    char text[32];
    // 205 gives 2.05; without the zero padding it would read 2.5.
    std::snprintf(text, sizeof text, "%u.%02u", info.software_version / 100u, info.software_version % 100u);
    std::string out = text;
    if (info.software_letter != ' ' && info.software_letter != 0) out += info.software_letter;
    return out;
}

std::string key_colour_text(const TgaInfo& info) {
    char text[32];
    // Eight digits keep a zero alpha visible: 0x00102030 gives #00102030.
    std::snprintf(text, sizeof text, "#%08x (A R G B)", static_cast<unsigned>(info.key_colour));
    return text;
}

std::string ratio_text(unsigned numerator, unsigned denominator) {
    if (denominator == 0) return "";
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

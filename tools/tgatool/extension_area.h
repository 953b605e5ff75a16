// The parts of a TGA file that only its readers' users care about: the image ID
// field and a TGA 2.0 extension area's fields, read apart from the module (which
// skips both).

#ifndef TEXTUREN_TOOLS_EXTENSION_AREA_H
#define TEXTUREN_TOOLS_EXTENSION_AREA_H

#include <cstdint>
#include <string>

// A TGA 2.0 extension area, as found through the footer "TRUEVISION-XFILE.".
// Texts are the field's bytes up to the first zero; numbers as stored.
struct ExtensionArea {
    bool present;  // the footer points at 495 bytes inside the file
    std::string author;
    std::string comments;        // four lines of up to 80 bytes, the empty ones at the end left out
    std::uint16_t date_time[6];  // month, day, year, hour, minute, second; all 0: none
    std::string job;
    std::uint16_t job_time[3];  // hours, minutes, seconds
    std::string software_id;
    std::uint16_t software_version;                      // version * 100; 0: none
    char software_letter;                                // ' ' or 0: none
    std::uint32_t key_colour;                            // A, R, G, B from the top byte down
    std::uint16_t aspect_numerator, aspect_denominator;  // denominator 0: none
    std::uint16_t gamma_numerator, gamma_denominator;    // denominator 0: none
    std::uint8_t attributes_type;
};

ExtensionArea read_extension_area(const char* path);

// The file's image ID field (the `length` bytes after the header); shorter when
// the file ends first.
std::string read_image_id(const char* path, int length);

// True when every byte of `text` is printable ASCII (a space to '~').
bool is_printable(const std::string& text);

#endif

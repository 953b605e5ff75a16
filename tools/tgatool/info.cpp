// tgatool info: what each file holds, and whether the viewer takes it.
//
// Each file is opened once and its bytes had in memory (file_bytes.h): the
// module's query (tga_info_memory) says what they declare and what tga_load, the
// viewer's reader, would make of them, and tga_decode_memory what the decoder
// makes of them. --short prints one line a file (info_short.cpp), --json one
// object a file, an array of them for several.

#include "extension_area.h"
#include "file_bytes.h"
#include "file_facts.h"
#include "info_picture.h"
#include "info_short.h"
#include "memory_limit.h"
#include "picture_signature.h"
#include "pictures.h"
#include "texture.h"
#include "texturen/tga.h"
#include "tgatool.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

extern const Command INFO_COMMAND;

namespace {

enum InfoOption { SHORT };

const Option OPTIONS[] = {
    flag_option(SHORT, "--short", 's',
                "one line a file, in columns: name, width x height, kind (grey, colour or colour-mapped, with alpha "
                "or not), depth, origin, run-length or uncompressed, size in bytes and whether the viewer takes it"
#if TEXTUREN_PICTURES
                " (a PNG, JPEG or WebP picture: its sides, kind and depth as read, then its format and coding); "
#else
                "; "
#endif
                "for a file it refuses that 'tgatool copy' cannot mend, or a picture of a format tgatool does not "
                "read, the reason instead"),
};

// One file's findings.
struct Report {
    const char* file;
    TgaInfo info;             // what the file declares, and what tga_load makes of it
    bool header_complete;     // the file holds all 18 header bytes
    const TgaImage* decoded;  // what tga_decode makes of it, when that is asked
    const char* format;       // another picture format whose signature the file carries, or null
    std::string refusal;      // why the viewer will not take it; empty when it will
    std::string remedy;       // how to make one it takes, when tgatool copy can
    // A PNG, JPEG or WebP picture: what its header declares and what its reader made of it.
    bool is_picture;
    PictureFormat picture_format;
    PictureFacts picture;
    bool unreadable;  // its bytes could not be had: a directory, a read that failed
};

const char* image_type_name(int type) {
    switch (type) {
        case 0: return "no image";
        case 1: return "colour-mapped";
        case 2: return "true-colour";
        case 3: return "grey-scale";
        case 9: return "run-length encoded colour-mapped";
        case 10: return "run-length encoded true-colour";
        case 11: return "run-length encoded grey-scale";
        default: return "unknown";
    }
}

const char* row_order(const TgaInfo& info) { return is_top_down(info) ? "top-down" : "bottom-up"; }

// The bytes a pixel takes in the file: its bits in whole bytes, so two for 15
// bits, which are stored in 16.
int pixel_bytes(const TgaInfo& info) { return (info.bits_per_pixel + 7) / 8; }

std::string colour_map_text(const TgaInfo& info) {
    if (info.colour_map_type == 0) return "none";
    std::string text = std::to_string(info.colour_map_length) + " entries of " +
                       std::to_string(info.colour_map_entry_bits) + " bits, first index " +
                       std::to_string(info.colour_map_first);
    if (info.colour_map_type != 1)
        text += " (colour-map type " + std::to_string(info.colour_map_type) + ", which TGA does not define)";
    return text;
}

std::string alpha_text(const TgaInfo& info) {
    std::string text = std::to_string(descriptor_alpha_bits(info)) + " bits in the descriptor";
    if (!info.has_extension_area) return text + ", no extension area";
    return text + "; extension area: attributes type " + std::to_string(info.attributes_type) + " (" +
           attributes_type_meaning(info.attributes_type) + ")";
}

// The status line is the viewer's reader's verdict. A refusal is told by the
// status text; a success needs saying what succeeded, and whether the viewer can
// show what was read: a 16-bit picture reads, but the viewer does not show it.
std::string status_meaning(const Report& report) {
    // TGA_ERR_READ stands for a file cut short and for one that cannot be read at
    // all; the line says which, as the reason does.
    if (report.unreadable && report.info.load_status == TGA_ERR_READ) return "the file could not be read";
    if (report.info.load_status != TGA_OK) return tga_status_text(report.info.load_status);
    if (report.refusal.empty()) return "the viewer's reader reads the file";
    return "the viewer's reader reads the file, but the viewer cannot show it";
}

// True when every byte of `text` is printable ASCII (a space to '~').
bool is_printable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) <= 0x7e;
    });
}

// The ID field's bytes, zeros and all.
std::string id_of(const TgaInfo& info) { return std::string(info.id, info.id_bytes); }

// The ID field as a user can read it: its text when printable, else its length.
std::string id_text(const std::string& id) {
    if (id.empty()) return "none";
    if (is_printable(id)) return "\"" + id + "\"";
    return std::to_string(id.size()) + " bytes, not printable text";
}

std::string or_none(const std::string& text) { return text.empty() ? "none" : text; }

void print_extension_area(const TgaInfo& e) {
    if (!e.has_extension_area) {
        std::printf("  extension area   none\n");
        return;
    }
    std::string comments = comments_text(e);
    for (std::size_t at; (at = comments.find('\n')) != std::string::npos;) comments.replace(at, 1, " / ");
    std::printf("  author           %s\n", or_none(e.author).c_str());
    std::printf("  comments         %s\n", or_none(comments).c_str());
    std::printf("  date and time    %s\n", or_none(date_time_text(e)).c_str());
    std::printf("  job              %s, time %s\n", or_none(e.job).c_str(), job_time_text(e).c_str());
    std::printf("  software         %s", or_none(e.software_id).c_str());
    if (!software_version_text(e).empty()) std::printf(", version %s", software_version_text(e).c_str());
    std::printf("\n");
    std::printf("  key colour       %s\n", key_colour_text(e).c_str());
    std::printf("  pixel aspect     %s\n", or_none(ratio_text(e.aspect_numerator, e.aspect_denominator)).c_str());
    std::printf("  gamma            %s\n", or_none(ratio_text(e.gamma_numerator, e.gamma_denominator)).c_str());
    std::printf("  attributes type  %d (%s)\n", e.attributes_type, attributes_type_meaning(e.attributes_type));
}

void print_text(const Report& report) {
    const TgaInfo& info = report.info;
    std::printf("%s\n", report.file);
    // Another format's bytes read as TGA make a status and a header of noise.
    if (report.is_picture) {
        print_picture_lines(report.picture_format, report.picture, *report.decoded, report.refusal);
        std::printf("  viewer           refuses it: it takes TGA files\n");
        if (!report.remedy.empty()) std::printf("  remedy           %s\n", report.remedy.c_str());
        return;
    }
    if (report.format) {
        std::printf("  reason           %s\n", report.refusal.c_str());
        std::printf("  viewer           refuses it\n");
        return;
    }
    std::printf("  status           %d %s (%s)\n", static_cast<int>(info.load_status),
                tga_status_name(info.load_status), status_meaning(report).c_str());
    if (!report.refusal.empty()) std::printf("  reason           %s\n", report.refusal.c_str());
    // A header that is not all there declares nothing worth showing.
    if (report.header_complete) {
        std::printf("  image type       %d (%s)\n", info.image_type, image_type_name(info.image_type));
        std::printf("  depth            %d bits\n", info.bits_per_pixel);
        std::printf("  width            %u\n", static_cast<unsigned>(info.width));
        std::printf("  height           %u\n", static_cast<unsigned>(info.height));
        std::printf("  bytes per pixel  %d\n", pixel_bytes(info));
        std::printf("  colour map       %s\n", colour_map_text(info).c_str());
        std::printf("  origin           %s\n", origin_corner(info));
        std::printf("  row order        %s\n", row_order(info));
        std::printf("  alpha            %s\n", alpha_text(info).c_str());
        std::printf("  image ID         %s\n", id_text(id_of(info)).c_str());
        print_extension_area(info);
    }
    std::printf("  viewer           %s\n", report.refusal.empty() ? "accepts it as its texture" : "refuses it");
    if (!report.remedy.empty()) std::printf("  remedy           %s\n", report.remedy.c_str());
}

// The length of the valid UTF-8 sequence at the start of `text` (`left` bytes),
// or 0 when it begins none: no overlong forms, no surrogates, nothing beyond
// U+10FFFF.
std::size_t utf8_sequence(const unsigned char* text, std::size_t left) {
    const unsigned char lead = text[0];
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the second byte's range
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (left < length || text[1] < low || text[1] > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (text[i] < 0x80 || text[i] > 0xbf) return 0;
    return length;
}

// A JSON string: quotes, backslashes and control characters escaped; UTF-8 as it
// is; every other byte (a file name need not be UTF-8) as \u00XX, the character
// of the byte's value, so that any parser takes the string.
std::string json_string(const char* text) {
    std::string out = "\"";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const std::size_t size = std::strlen(text);
    for (std::size_t at = 0; at < size;) {
        const unsigned char byte = bytes[at];
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
            ++at;
        } else if (byte < 0x80 && byte >= 0x20) {
            out += static_cast<char>(byte);
            ++at;
        } else if (const std::size_t length = byte < 0x80 ? 0 : utf8_sequence(bytes + at, size - at)) {
            out.append(text + at, length);
            at += length;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
            ++at;
        }
    }
    return out + "\"";
}

std::string json_number_or_null(bool known, long value) { return known ? std::to_string(value) : "null"; }

std::string json_string_or_null(bool known, const std::string& text) {
    return known ? json_string(text.c_str()) : "null";
}

std::string json_extension_area(const TgaInfo& e) {
    const std::string date = date_time_text(e), version = software_version_text(e);
    const std::string aspect = ratio_text(e.aspect_numerator, e.aspect_denominator);
    const std::string gamma = ratio_text(e.gamma_numerator, e.gamma_denominator);
    std::string out = "{\"author\":" + json_string(e.author);
    out += ",\"comments\":" + json_string(comments_text(e).c_str());
    out += ",\"date_time\":" + json_string_or_null(!date.empty(), date);
    out += ",\"job\":" + json_string(e.job);
    out += ",\"job_time\":" + json_string(job_time_text(e).c_str());
    out += ",\"software_id\":" + json_string(e.software_id);
    out += ",\"software_version\":" + json_string_or_null(!version.empty(), version);
    out += ",\"key_colour\":" + std::to_string(e.key_colour);
    out += ",\"pixel_aspect_ratio\":" + json_string_or_null(!aspect.empty(), aspect);
    out += ",\"gamma\":" + json_string_or_null(!gamma.empty(), gamma);
    out += ",\"attributes_type\":" + std::to_string(e.attributes_type);
    out += ",\"attributes_meaning\":" + json_string(attributes_type_meaning(e.attributes_type));
    return out + "}";
}

std::string json_object(const Report& report) {
    const TgaInfo& info = report.info;
    const bool known = report.header_complete && !report.format;
    const std::string id = id_of(info);
    std::string line = "{\"file\":" + json_string(report.file);
    line += ",\"status\":" + std::to_string(info.load_status);
    line += ",\"status_name\":" + json_string(tga_status_name(info.load_status));
    line += ",\"status_text\":" + json_string(tga_status_text(info.load_status));
    line += ",\"viewer_accepts\":" + std::string(report.refusal.empty() ? "true" : "false");
    line += ",\"reason\":" + (report.refusal.empty() ? std::string("null") : json_string(report.refusal.c_str()));
    line += ",\"image_type\":" + json_number_or_null(known, info.image_type);
    line += ",\"bits_per_pixel\":" + json_number_or_null(known, info.bits_per_pixel);
    line += ",\"width\":" + json_number_or_null(known, info.width);
    line += ",\"height\":" + json_number_or_null(known, info.height);
    line += ",\"bytes_per_pixel\":" + json_number_or_null(known, pixel_bytes(info));
    line += ",\"row_order\":" + json_string_or_null(known, row_order(info));
    line += ",\"colour_map_type\":" + json_number_or_null(known, info.colour_map_type);
    line += ",\"colour_map_length\":" + json_number_or_null(known, info.colour_map_length);
    line += ",\"colour_map_entry_bits\":" + json_number_or_null(known, info.colour_map_entry_bits);
    line += ",\"colour_map_first\":" + json_number_or_null(known, info.colour_map_first);
    line += ",\"origin\":" + json_string_or_null(known, origin_corner(info));
    line += ",\"alpha_bits\":" + json_number_or_null(known, descriptor_alpha_bits(info));
    line += ",\"attributes_type\":" + json_number_or_null(known && info.has_extension_area, info.attributes_type);
    line += ",\"id\":" + json_string_or_null(known && is_printable(id), id);
    line += ",\"id_length\":" + json_number_or_null(known, info.id_bytes);
    line += ",\"extension_area\":" + (known && info.has_extension_area ? json_extension_area(info) : "null");
    line += ",\"decode_status\":" + std::to_string(report.decoded->status);
    line += ",\"remedy\":" + json_string_or_null(!report.remedy.empty(), report.remedy);
    line += ",\"format\":" + json_string_or_null(report.format != nullptr, report.format ? report.format : "");
    if (report.is_picture) line += picture_json(report.picture_format, report.picture, *report.decoded);
    return line + "}";
}

// A file the viewer refuses: either tgatool copy makes one it takes, or the
// decoder's refusal says what is wrong with the file itself.
void explain_refusal(Report* report) {
    if (texture_components(report->decoded) > 0) {
        report->remedy = std::string("tgatool copy ") + report->file + " textur.tga makes one it takes";
    } else if (report->decoded->status != TGA_OK) {
        report->refusal = refusal_reason(*report->decoded);
    }
}

// A picture the decoder or a picture reader reads is described; a refused file,
// or one of a format tgatool does not read, gets its reason instead.
ShortLine short_line(const Report& report) {
    if (report.is_picture && report.decoded->status != TGA_OK) return reason_line(report.file, report.refusal);
    if (report.is_picture)
        return read_picture_line(report.file, *report.decoded, report.format,
                                 coding(report.picture_format, report.picture), report.info.file_size);
    if (report.format) return reason_line(report.file, std::string("a ") + report.format + " picture, not a TGA file");
    if (!report.refusal.empty() && report.remedy.empty()) return reason_line(report.file, report.refusal);
    return picture_line(report.file, report.info, report.refusal.empty());
}

int run(const Arguments& arguments) {
    const bool short_lines = last_given(arguments, SHORT) != nullptr;
    if (short_lines && arguments.json)
        return command_usage_error(INFO_COMMAND, "info: --short and --json are two forms of the report: choose one");
    // Several files in JSON make one array, an object a line, so that a line
    // still tells one file.
    const bool json_array = arguments.json && arguments.files.size() > 1;
    if (json_array) std::printf("[\n");
    std::vector<ShortLine> lines;
    int exit_status = EXIT_OK;
    for (std::size_t i = 0; i < arguments.files.size(); ++i) {
        const char* file = arguments.files[i];
        const FileBytes bytes(file);
        Report report{file, {}, false, nullptr, nullptr, "", "", false, {}, {}, !bytes.readable()};
        // A file whose bytes cannot be had (a directory, one that cannot be
        // opened) is asked of by its path, so that the module says why in its
        // own words.
        if (bytes.readable()) {
            report.header_complete = tga_info_memory(bytes.data(), bytes.size(), &report.info) == TGA_OK;
            report.format = picture_signature_format(bytes.data(), bytes.size());
        } else {
            report.header_complete = tga_info(file, &report.info) == TGA_OK;
        }
        report.is_picture = report.format && picture_format_named(report.format, &report.picture_format);
        report.refusal = report.format ? not_tga_sentence(file, report.format) : viewer_refusal(report.info);
        // The decoder's verdict is shown in JSON, and for a refused file says
        // whether tgatool copy helps; a file the viewer takes needs none. A
        // picture is told from its header alone, whose reader says what the
        // picture's decoder would make of it, without its pixels.
        TgaImage* decoded = nullptr;
        const TgaDecodeOptions options = decode_options();
        if (report.is_picture) {
            decoded =
                picture_describe(report.picture_format, bytes.data(), bytes.size(), &report.picture, max_memory());
            const bool read = decoded && decoded->status == TGA_OK;
            report.refusal = read      ? std::string("a ") + report.format + " picture, not a TGA file"
                             : decoded ? refusal_reason(*decoded)
                                       : tga_status_text(TGA_ERR_MEMORY);
            if (read) report.remedy = std::string("tgatool copy ") + file + " textur.tga makes one it takes";
        } else if (arguments.json || !report.refusal.empty()) {
            decoded = bytes.readable() ? tga_decode_memory_with(bytes.data(), bytes.size(), &options)
                                       : tga_decode_with(file, &options);
        }
        // No record at all: there was not even memory for that.
        TgaImage no_record{};
        no_record.status = TGA_ERR_MEMORY;
        report.decoded = decoded ? decoded : &no_record;
        if (report.is_picture) {
            exit_status = EXIT_REFUSED;
            ::report(file, report.remedy.empty() ? report.refusal : report.refusal + ": " + report.remedy);
        } else if (report.format) {
            exit_status = EXIT_REFUSED;
            std::fprintf(stderr, "tgatool: %s\n", report.refusal.c_str());
        } else if (!report.refusal.empty()) {
            exit_status = EXIT_REFUSED;
            explain_refusal(&report);
            ::report(file, report.remedy.empty() ? report.refusal : report.refusal + ": " + report.remedy);
        }
        if (short_lines) {
            lines.push_back(short_line(report));
        } else if (arguments.json) {
            const bool more = json_array && i + 1 < arguments.files.size();
            std::printf("%s%s\n", json_object(report).c_str(), more ? "," : "");
        } else {
            if (i > 0) std::printf("\n");
            print_text(report);
        }
        tga_free(decoded);
    }
    if (json_array) std::printf("]\n");
    // The columns' widths are known only once every file has been read.
    print_short_lines(lines);
    return exit_status;
}

}  // namespace

extern const Command INFO_COMMAND = {
    "info",
    "[--short|--json]",
    "FILE...",
    "what each file holds, and whether the viewer takes it",
    "For each FILE: the viewer's reader's status code, its name and a sentence saying why the file is refused, the "
    "image type, depth, colour map (entries, entry size, first index), width, height, bytes per pixel, origin (the "
    "corner the first pixel belongs to), row order, alpha (the descriptor's alpha bits and a TGA 2.0 extension "
    "area's attributes type) as the file declares them, and whether the viewer takes it as its texture "
    "(uncompressed 8-, 24- or 32-bit, not empty). For a file the viewer refuses but the decoder reads (run-length "
    "encoded, colour-mapped, 15- or 16-bit), a remedy line names the 'tgatool copy' command that makes one it "
    "takes. Each refused FILE is also named on stderr as 'tgatool: FILE: reason', so 'tgatool info *.tga "
    ">/dev/null' shows the problems. "
#if TEXTUREN_PICTURES
    "A PNG, JPEG or WebP picture gets its format, sides, channels and what it reads as, all from its header, "
    "never its pixels (a picture damaged past its header is refused only by the commands that read them); a GIF, "
    "BMP or netpbm picture is told by its signature, with the way to show it, and no header fields.\n",
#else
    "A PNG, JPEG, GIF, BMP, netpbm or WebP picture is told by its signature, with the way to show it, and no header "
    "fields.\n",
#endif
    "--json's object has the keys file, status, status_name, status_text, viewer_accepts, reason, image_type, "
    "bits_per_pixel, width, height, bytes_per_pixel, row_order, colour_map_type, colour_map_length, "
    "colour_map_entry_bits, colour_map_first, origin, alpha_bits, attributes_type (null without an extension area), "
    "id (the image ID field as text, null when it is not printable), id_length, extension_area (an object of the "
    "TGA 2.0 extension area's fields, null without one), decode_status, remedy (null when there is none) and format "
    "(PNG, JPEG, GIF, BMP, PBM, PGM, PPM, PAM or WebP for a picture of another format, else null); the header's "
    "keys are null when the file holds no complete header, or is such a picture"
#if TEXTUREN_PICTURES
    ", and a PNG, JPEG or WebP picture's has a picture object beside them"
#endif
    ". Its strings are UTF-8: a byte that is not part of valid UTF-8 (a file name need not be) is written as "
    "\\u00XX, the character of the byte's value.\n"
    "\n"
    "--short and --json are two forms of the report: given both, info refuses.\n",
    "Exit status: 0 when the viewer takes every FILE, 1 when it refuses one, 2 a usage error.\n",
    TAKES_JSON | TAKES_STREAMS | READS_PICTURES,
    OPTIONS,
    std::size(OPTIONS),
    run,
};

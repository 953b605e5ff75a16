// tgatool info: what each file holds, and whether the viewer takes it.

#include "extension_area.h"
#include "file_facts.h"
#include "format/layout.h"
#include "picture_signature.h"
#include "texture.h"
#include "texturen/tga.h"
#include "tgatool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One file's findings.
struct Report {
    const char* file;
    const TgaImage* image;    // what tga_load, the viewer's reader, makes of it
    const TgaImage* decoded;  // what tga_decode makes of it
    FileFacts facts;
    const char* format;   // another picture format whose signature the file carries, or null
    std::string refusal;  // why the viewer will not take it; empty when it will
    std::string remedy;   // how to make one it takes, when tgatool copy can
    std::string id;       // the image ID field
    ExtensionArea extension{};
};

const char* status_name(int status) {
    switch (status) {
        case TGA_OK: return "TGA_OK";
        case TGA_ERR_TYPE: return "TGA_ERR_TYPE";
        case TGA_ERR_MEMORY: return "TGA_ERR_MEMORY";
        case TGA_ERR_COLORMAP: return "TGA_ERR_COLORMAP";
        case TGA_ERR_READ: return "TGA_ERR_READ";
        case TGA_ERR_OPEN: return "TGA_ERR_OPEN";
        case TGA_ERR_WRITE: return "TGA_ERR_WRITE";
        default: return "unknown";
    }
}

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

// The record's sides are signed; a file declares them as 16 unsigned bits, and a
// user should see what the file says.
unsigned declared(std::int16_t side) { return static_cast<std::uint16_t>(side); }

const char* row_order(const FileFacts& facts) { return is_top_down(facts) ? "top-down" : "bottom-up"; }

std::string colour_map_text(const FileFacts& facts) {
    if (facts.colour_map_type == 0) return "none";
    std::string text = std::to_string(facts.colour_map_length) + " entries of " +
                       std::to_string(facts.colour_map_bits) + " bits, first index " +
                       std::to_string(facts.colour_map_first);
    if (facts.colour_map_type != 1)
        text += " (colour-map type " + std::to_string(facts.colour_map_type) + ", which TGA does not define)";
    return text;
}

std::string alpha_text(const FileFacts& facts) {
    std::string text = std::to_string(descriptor_alpha_bits(facts)) + " bits in the descriptor";
    if (!facts.has_extension_area) return text + ", no extension area";
    return text + "; extension area: attributes type " + std::to_string(facts.attributes_type) + " (" +
           attributes_type_meaning(facts.attributes_type) + ")";
}

// The status line is the viewer's reader's verdict. A refusal is told by the
// status text; a success needs saying what succeeded, and whether the viewer can
// show what was read: a 16-bit picture reads, but the viewer does not show it.
std::string status_meaning(const Report& report) {
    if (report.image->status != TGA_OK) return tga_status_text(report.image->status);
    if (report.refusal.empty()) return "the viewer's reader reads the file";
    return "the viewer's reader reads the file, but the viewer cannot show it";
}

// The ID field as a user can read it: its text when printable, else its length.
std::string id_text(const std::string& id) {
    if (id.empty()) return "none";
    if (is_printable(id)) return "\"" + id + "\"";
    return std::to_string(id.size()) + " bytes, not printable text";
}

std::string date_time_text(const ExtensionArea& e) {
    const std::uint16_t* t = e.date_time;
    if (t[0] == 0 && t[1] == 0 && t[2] == 0 && t[3] == 0 && t[4] == 0 && t[5] == 0) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t[2], t[0], t[1], t[3], t[4], t[5]);
    return text;
}

std::string job_time_text(const ExtensionArea& e) {
    char text[48];
    std::snprintf(text, sizeof text, "%u:%02u:%02u", e.job_time[0], e.job_time[1], e.job_time[2]);
    return text;
}

std::string software_version_text(const ExtensionArea& e) {
    if (e.software_version == 0) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%u.%02u", e.software_version / 100u, e.software_version % 100u);
    std::string out = text;
    if (e.software_letter != ' ' && e.software_letter != 0) out += e.software_letter;
    return out;
}

std::string key_colour_text(const ExtensionArea& e) {
    char text[32];
    std::snprintf(text, sizeof text, "#%08x (A R G B)", static_cast<unsigned>(e.key_colour));
    return text;
}

std::string ratio_text(unsigned numerator, unsigned denominator) {
    if (denominator == 0) return "";
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

std::string or_none(const std::string& text) { return text.empty() ? "none" : text; }

void print_extension_area(const ExtensionArea& e) {
    if (!e.present) {
        std::printf("  extension area   none\n");
        return;
    }
    std::string comments = e.comments;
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
    const TgaImage* image = report.image;
    std::printf("%s\n", report.file);
    // Another format's bytes read as TGA make a status and a header of noise.
    if (report.format) {
        std::printf("  reason           %s\n", report.refusal.c_str());
        std::printf("  viewer           refuses it\n");
        return;
    }
    std::printf("  status           %d %s (%s)\n", static_cast<int>(image->status), status_name(image->status),
                status_meaning(report).c_str());
    if (!report.refusal.empty()) std::printf("  reason           %s\n", report.refusal.c_str());
    // A header that is not all there declares nothing worth showing.
    if (report.facts.header_complete) {
        std::printf("  image type       %d (%s)\n", image->image_type, image_type_name(image->image_type));
        std::printf("  depth            %d bits\n", image->bits_per_pixel);
        std::printf("  width            %u\n", declared(image->width));
        std::printf("  height           %u\n", declared(image->height));
        std::printf("  bytes per pixel  %d\n", tga_bytes_per_pixel(image->bits_per_pixel));
        std::printf("  colour map       %s\n", colour_map_text(report.facts).c_str());
        std::printf("  origin           %s\n", origin_corner(report.facts));
        std::printf("  row order        %s\n", row_order(report.facts));
        std::printf("  alpha            %s\n", alpha_text(report.facts).c_str());
        std::printf("  image ID         %s\n", id_text(report.id).c_str());
        print_extension_area(report.extension);
    }
    std::printf("  viewer           %s\n", report.refusal.empty() ? "accepts it as its texture" : "refuses it");
    if (!report.remedy.empty()) std::printf("  remedy           %s\n", report.remedy.c_str());
}

// A JSON string: quotes, backslashes and control characters escaped; other bytes,
// such as the UTF-8 of a file name, as they are.
std::string json_string(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += *c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += *c;
        }
    }
    return out + "\"";
}

std::string json_number_or_null(bool known, long value) { return known ? std::to_string(value) : "null"; }

std::string json_string_or_null(bool known, const std::string& text) {
    return known ? json_string(text.c_str()) : "null";
}

std::string json_extension_area(const ExtensionArea& e) {
    if (!e.present) return "null";
    const std::string date = date_time_text(e), version = software_version_text(e);
    const std::string aspect = ratio_text(e.aspect_numerator, e.aspect_denominator);
    const std::string gamma = ratio_text(e.gamma_numerator, e.gamma_denominator);
    std::string out = "{\"author\":" + json_string(e.author.c_str());
    out += ",\"comments\":" + json_string(e.comments.c_str());
    out += ",\"date_time\":" + json_string_or_null(!date.empty(), date);
    out += ",\"job\":" + json_string(e.job.c_str());
    out += ",\"job_time\":" + json_string(job_time_text(e).c_str());
    out += ",\"software_id\":" + json_string(e.software_id.c_str());
    out += ",\"software_version\":" + json_string_or_null(!version.empty(), version);
    out += ",\"key_colour\":" + std::to_string(e.key_colour);
    out += ",\"pixel_aspect_ratio\":" + json_string_or_null(!aspect.empty(), aspect);
    out += ",\"gamma\":" + json_string_or_null(!gamma.empty(), gamma);
    out += ",\"attributes_type\":" + std::to_string(e.attributes_type);
    out += ",\"attributes_meaning\":" + json_string(attributes_type_meaning(e.attributes_type));
    return out + "}";
}

void print_json(const Report& report) {
    const TgaImage* image = report.image;
    const bool known = report.facts.header_complete && !report.format;
    std::string line = "{\"file\":" + json_string(report.file);
    line += ",\"status\":" + std::to_string(image->status);
    line += ",\"status_name\":" + json_string(status_name(image->status));
    line += ",\"status_text\":" + json_string(tga_status_text(image->status));
    line += ",\"viewer_accepts\":" + std::string(report.refusal.empty() ? "true" : "false");
    line += ",\"reason\":" + (report.refusal.empty() ? std::string("null") : json_string(report.refusal.c_str()));
    line += ",\"image_type\":" + json_number_or_null(known, image->image_type);
    line += ",\"bits_per_pixel\":" + json_number_or_null(known, image->bits_per_pixel);
    line += ",\"width\":" + json_number_or_null(known, declared(image->width));
    line += ",\"height\":" + json_number_or_null(known, declared(image->height));
    line += ",\"bytes_per_pixel\":" + json_number_or_null(known, tga_bytes_per_pixel(image->bits_per_pixel));
    line += ",\"row_order\":" + json_string_or_null(known, row_order(report.facts));
    const FileFacts& facts = report.facts;
    line += ",\"colour_map_type\":" + json_number_or_null(known, facts.colour_map_type);
    line += ",\"colour_map_length\":" + json_number_or_null(known, facts.colour_map_length);
    line += ",\"colour_map_entry_bits\":" + json_number_or_null(known, facts.colour_map_bits);
    line += ",\"colour_map_first\":" + json_number_or_null(known, facts.colour_map_first);
    line += ",\"origin\":" + json_string_or_null(known, origin_corner(facts));
    line += ",\"alpha_bits\":" + json_number_or_null(known, descriptor_alpha_bits(facts));
    line += ",\"attributes_type\":" + json_number_or_null(known && facts.has_extension_area, facts.attributes_type);
    line += ",\"id\":" + json_string_or_null(known && is_printable(report.id), report.id);
    line += ",\"id_length\":" + json_number_or_null(known, static_cast<long>(report.id.size()));
    line += ",\"extension_area\":" + json_extension_area(report.extension);
    line += ",\"decode_status\":" + std::to_string(report.decoded->status);
    line += ",\"remedy\":" + json_string_or_null(!report.remedy.empty(), report.remedy);
    line += ",\"format\":" + json_string_or_null(report.format != nullptr, report.format ? report.format : "");
    std::printf("%s}\n", line.c_str());
}

// A file the viewer refuses: either tgatool copy makes one it takes, or the
// decoder's refusal says what is wrong with the file itself.
void explain_refusal(Report* report) {
    if (texture_components(report->decoded) > 0) {
        report->remedy = std::string("tgatool copy ") + report->file + " textur.tga makes one it takes";
    } else if (report->decoded->status != TGA_OK) {
        report->refusal = decode_refusal(report->decoded, report->facts);
    }
}

}  // namespace

int run_info(const Arguments& arguments) {
    int exit_status = EXIT_OK;
    for (std::size_t i = 0; i < arguments.files.size(); ++i) {
        const char* file = arguments.files[i];
        TgaImage* image = tga_load(file);
        // No record at all: there was not even memory for that.
        TgaImage no_record{};
        no_record.status = TGA_ERR_MEMORY;
        Report report{file,
                      image ? image : &no_record,
                      &no_record,
                      read_file_facts(file),
                      file_signature_format(file),
                      "",
                      "",
                      "",
                      {}};
        if (!report.format && report.facts.header_complete) report.id = read_image_id(file, report.facts.id_length);
        if (!report.format) report.extension = read_extension_area(file);
        report.refusal =
            report.format ? not_tga_sentence(file, report.format) : viewer_refusal(report.image, report.facts);
        // From here on only the header's fields are shown: the pixels go before
        // the decoder makes its own, so that a large file is not held twice.
        if (image) {
            std::free(image->pixels);
            image->pixels = nullptr;
        }
        TgaImage* decoded = tga_decode(file);
        if (decoded) report.decoded = decoded;
        if (report.format) {
            exit_status = EXIT_REFUSED;
            std::fprintf(stderr, "tgatool: %s\n", report.refusal.c_str());
        } else if (!report.refusal.empty()) {
            exit_status = EXIT_REFUSED;
            explain_refusal(&report);
            ::report(file, report.remedy.empty() ? report.refusal : report.refusal + ": " + report.remedy);
        }
        if (arguments.json) {
            print_json(report);
        } else {
            if (i > 0) std::printf("\n");
            print_text(report);
        }
        tga_free(image);
        tga_free(decoded);
    }
    return exit_status;
}

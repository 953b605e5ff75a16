// The writer of every form: tga_write_as and tga_write_with to a file, tga_encode
// and tga_encode_with to memory.
//
// Both go through one plan (header, ID field, colour map, and how each row is
// turned into file bytes) and one loop over the rows in file order, so that they
// write the same bytes. tga_encode writes into a buffer sized for the largest file
// the plan can give; tga_write_as into a staging buffer that is written out a
// piece at a time, as tga_write does. The run-length encoder is in
// encode/run_length.cpp, the colour map in encode/colour_map.cpp, the TGA 2.0
// area in encode/extension_area.cpp.

#include "decode/alpha.h"
#include "encode/colour_map.h"
#include "encode/extension_area.h"
#include "encode/output.h"
#include "encode/run_length.h"
#include "format/layout.h"
#include "platform/pages.h"
#include "record/pixels.h"
#include "simd/swap.h"
#include "texturen/tga.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace texturen::detail;

namespace {

// The alpha bits of a 32-bit pixel, or of a 32-bit map entry, which the forms of
// the writer declare in the descriptor: readers that honour the count show the
// picture's alpha, where a count of 0 makes them show it opaque.
constexpr std::uint8_t ALPHA_BITS_32 = 8;

// Header, the longest ID field and the largest colour map.
constexpr std::int64_t MAX_PRELUDE = HEADER_SIZE + TGA_ID_MAX_BYTES + std::int64_t{MAP_MAX_COLOURS} * 4;
constexpr std::int64_t EPILOGUE = EXTENSION_AREA_SIZE + FOOTER_SIZE;

// What to write, decided before anything is written.
struct Plan {
    const std::uint8_t* pixels;
    std::int64_t width, height;
    int bytes_per_pixel;       // in memory: 1, 3 or 4
    int file_bytes_per_pixel;  // in the file: 1 for an index
    bool run_length, top_first, mapped, tga2;
    std::uint8_t prelude[MAX_PRELUDE];  // header, ID field, colour map
    std::int64_t prelude_size;
    ColourMap* map;          // or null
    std::int64_t row_bound;  // the most bytes a row can take in the file
    const TgaInfo* kept;     // the ID field's and the extension area's fields to keep, or null
};

// The work space of the row loop.
struct Scratch {
    std::uint8_t* row;  // a row of colour-map indices, for the run-length encoder
    RleScratch rle;
};

bool has_pixels(const TgaImage* image) { return image->width > 0 && image->height > 0; }

// Checks the record and the options and fills the plan; builds the colour map.
// Null options are tga_write's form, unless there are fields to keep, which no
// such file holds: then they are all fields zero.
int make_plan(const TgaImage* image, const TgaWriteOptions* given, const TgaInfo* kept, Plan* plan) {
    static const TgaWriteOptions plain{};
    const TgaWriteOptions& options = given ? *given : plain;
    const bool plain_form = !given && !kept;
    if (!image || image->status != TGA_OK) return TGA_ERR_TYPE;
    const int bits = image->bits_per_pixel;
    if (bits != 8 && bits != 24 && bits != 32) return TGA_ERR_TYPE;
    if (image->width < 0 || image->height < 0) return TGA_ERR_TYPE;
    if (has_pixels(image) && !image->pixels) return TGA_ERR_TYPE;
    // An ID the options give replaces the one kept, which may hold zero bytes.
    const char* id = options.id ? options.id : kept ? kept->id : nullptr;
    const std::size_t id_bytes = options.id ? std::strlen(options.id) : kept ? kept->id_bytes : 0;
    if (id_bytes > TGA_ID_MAX_BYTES) return TGA_ERR_TYPE;

    plan->pixels = image->pixels;
    plan->width = image->width;
    plan->height = image->height;
    plan->bytes_per_pixel = bits / 8;
    plan->run_length = options.run_length;
    plan->top_first = options.top_first;
    plan->mapped = options.colour_map && bits != 8;  // grey stays grey
    plan->kept = kept;
    // The extension area is asked for, or kept; or it vouches for an alpha that
    // is 0 in every pixel, which without it decodes opaque. tga_write's form
    // keeps its bytes.
    plan->tga2 = options.tga2 || (kept && kept->has_extension_area) ||
                 (!plain_form && bits == 32 && has_pixels(image) &&
                  every_alpha_zero(image->pixels, std::int64_t{image->width} * image->height));
    plan->map = nullptr;
    if (plan->mapped) {
        plan->map = static_cast<ColourMap*>(std::malloc(sizeof(ColourMap)));
        if (!plan->map) return TGA_ERR_MEMORY;
        const int status = build_colour_map(plan->pixels, plan->width * plan->height, plan->bytes_per_pixel, plan->map);
        if (status != TGA_OK) {
            std::free(plan->map);
            plan->map = nullptr;
            return status;
        }
    }
    plan->file_bytes_per_pixel = plan->mapped ? 1 : plan->bytes_per_pixel;
    plan->row_bound = plan->run_length ? rle_row_bound(plan->width, plan->file_bytes_per_pixel)
                                       : plan->width * plan->file_bytes_per_pixel;

    std::uint8_t* h = plan->prelude;
    const int type = plan->mapped ? 1 : bits == 8 ? 3 : 2;
    const int map_length = plan->mapped ? plan->map->count : 0;
    h[0] = static_cast<std::uint8_t>(id_bytes);
    h[1] = plan->mapped ? 1 : 0;  // colour-map type
    h[2] = static_cast<std::uint8_t>(plan->run_length ? type + 8 : type);
    put_le16(h + 3, 0);  // first entry index
    put_le16(h + 5, static_cast<std::uint16_t>(map_length));
    h[7] = static_cast<std::uint8_t>(plan->mapped ? bits : 0);  // entry size
    put_le16(h + 8, 0);                                         // x origin
    put_le16(h + 10, 0);                                        // y origin
    put_le16(h + 12, static_cast<std::uint16_t>(plan->width));
    put_le16(h + 14, static_cast<std::uint16_t>(plan->height));
    h[16] = static_cast<std::uint8_t>(plan->mapped ? 8 : bits);
    // tga_write's bytes declare no alpha bits.
    const bool alpha_bits = !plain_form && bits == 32;
    h[17] =
        static_cast<std::uint8_t>((plan->top_first ? TGA_DESCRIPTOR_TOP_FIRST : 0) | (alpha_bits ? ALPHA_BITS_32 : 0));
    std::int64_t at = HEADER_SIZE;
    if (id_bytes > 0) std::memcpy(h + at, id, id_bytes);
    at += static_cast<std::int64_t>(id_bytes);
    if (plan->mapped) {
        const std::int64_t map_bytes = static_cast<std::int64_t>(map_length) * plan->bytes_per_pixel;
        std::memcpy(h + at, plan->map->entries, static_cast<std::size_t>(map_bytes));
        at += map_bytes;
    }
    plan->prelude_size = at;
    return TGA_OK;
}

void free_plan(Plan* plan) {
    std::free(plan->map);
    plan->map = nullptr;
}

// The largest file the plan can give.
std::int64_t file_bound(const Plan& plan) {
    return plan.prelude_size + plan.height * plan.row_bound + (plan.tga2 ? EPILOGUE : 0);
}

bool has_pixels(const Plan& plan) { return plan.width > 0 && plan.height > 0; }

bool init_scratch(const Plan& plan, Scratch* scratch) {
    *scratch = Scratch{};
    // Uncompressed rows go straight to their place; encoded ones need the
    // encoder's tables, and colour-mapped ones a row of indices too.
    if (!plan.run_length || !has_pixels(plan)) return true;
    if (plan.mapped) {
        scratch->row = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(plan.width)));
        if (!scratch->row) return false;
    }
    if (rle_scratch_init(&scratch->rle, plan.width)) return true;
    std::free(scratch->row);
    scratch->row = nullptr;
    return false;
}

void free_scratch(Scratch* scratch) {
    std::free(scratch->row);
    if (scratch->rle.cost) rle_scratch_free(&scratch->rle);
}

// Row `file_row` of the file (0 first) into `out`, which has room for
// plan.row_bound bytes; returns the bytes written.
std::size_t encode_row(const Plan& plan, std::int64_t file_row, Scratch* scratch, std::uint8_t* out) {
    const std::int64_t row = plan.top_first ? plan.height - 1 - file_row : file_row;
    const std::int64_t row_bytes = plan.width * plan.bytes_per_pixel;
    const std::uint8_t* source = plan.pixels + row * row_bytes;
    if (plan.mapped) {
        // Indices: where they are written when they go in as they are, else where
        // the encoder reads them.
        std::uint8_t* indices = plan.run_length ? scratch->row : out;
        pixels_to_indices(plan.map, source, plan.width, indices);
        if (!plan.run_length) return static_cast<std::size_t>(plan.width);
        return rle_encode_row(indices, plan.width, 1, out, &scratch->rle);
    }
    // The encoder reads memory order and writes file order itself.
    if (plan.run_length) return rle_encode_row(source, plan.width, plan.bytes_per_pixel, out, &scratch->rle);
    if (plan.bytes_per_pixel > 1) {
        swap_red_blue(out, source, row_bytes, plan.bytes_per_pixel);
    } else {
        copy_bytes(out, source, row_bytes);
    }
    return static_cast<std::size_t>(row_bytes);
}

// The extension area and the footer, for a file whose extension area starts at
// `offset`.
void fill_epilogue(const Plan& plan, std::int64_t offset, std::uint8_t* out) {
    fill_extension_area(out, plan.bytes_per_pixel == 4, plan.kept);
    fill_footer(out + EXTENSION_AREA_SIZE, static_cast<std::uint32_t>(offset));
}

// Writes the file a piece at a time through `staging` (encode/output.h), which
// holds WRITE_PIECE_BYTES + MAX_PRELUDE + plan.row_bound + EPILOGUE bytes past a
// page: a piece is written once it holds WRITE_PIECE_BYTES, so the next row always
// fits.
bool write_pieces(std::FILE* file, const Plan& plan, Scratch* scratch, Staging& staging) {
    std::memcpy(staging_end(staging), plan.prelude, static_cast<std::size_t>(plan.prelude_size));
    staging.staged += plan.prelude_size;
    for (std::int64_t r = 0; r < plan.height && plan.width > 0; ++r) {
        staging.staged += static_cast<std::int64_t>(encode_row(plan, r, scratch, staging_end(staging)));
        if (staging.staged >= WRITE_PIECE_BYTES && !write_piece(file, staging)) return false;
    }
    if (plan.tga2) {
        fill_epilogue(plan, staging.position + staging.staged, staging_end(staging));
        staging.staged += EPILOGUE;
    }
    return staging.staged == 0 || write_piece(file, staging);
}

int write_file(const char* path, const Plan& plan, Scratch* scratch) {
    if (!path) return TGA_ERR_OPEN;
    Staging staging;
    if (!start_staging(PAGE_BYTES + WRITE_PIECE_BYTES + MAX_PRELUDE + plan.row_bound + EPILOGUE, &staging)) {
        return TGA_ERR_MEMORY;
    }
    Output out;
    if (!open_output(path, &out)) {
        end_staging(&staging);
        return TGA_ERR_OPEN;
    }
    const bool ok = write_pieces(out.file, plan, scratch, staging);
    end_staging(&staging);
    return close_output(&out, path, ok);
}

}  // namespace

int tga_write_as(const char* path, const TgaImage* image, const TgaWriteOptions* options) {
    return tga_write_with(path, image, options, nullptr);
}

int tga_write_with(const char* path, const TgaImage* image, const TgaWriteOptions* options, const TgaInfo* kept) {
    Plan plan;
    int status = make_plan(image, options, kept, &plan);
    if (status != TGA_OK) return status;
    Scratch scratch;
    if (!init_scratch(plan, &scratch)) {
        free_plan(&plan);
        return TGA_ERR_MEMORY;
    }
    status = write_file(path, plan, &scratch);
    free_scratch(&scratch);
    free_plan(&plan);
    return status;
}

int tga_encode(const TgaImage* image, const TgaWriteOptions* options, std::uint8_t** bytes, std::size_t* size) {
    return tga_encode_with(image, options, nullptr, bytes, size);
}

int tga_encode_with(const TgaImage* image, const TgaWriteOptions* options, const TgaInfo* kept, std::uint8_t** bytes,
                    std::size_t* size) {
    if (!bytes || !size) return TGA_ERR_TYPE;
    *bytes = nullptr;
    *size = 0;
    Plan plan;
    int status = make_plan(image, options, kept, &plan);
    if (status != TGA_OK) return status;
    const std::int64_t bound = file_bound(plan);
    Scratch scratch;
    std::uint8_t* out = static_cast<std::uint64_t>(bound) < SIZE_MAX / 2 ? alloc_pixels(bound) : nullptr;
    if (!out || !init_scratch(plan, &scratch)) {
        std::free(out);
        free_plan(&plan);
        return TGA_ERR_MEMORY;
    }
    // An uncompressed file fills its whole buffer: its pages are had in one call;
    // an encoded one, usually far smaller, a piece at a time as the rows reach them.
    if (!plan.run_length) prefault(out, bound);
    std::memcpy(out, plan.prelude, static_cast<std::size_t>(plan.prelude_size));
    std::int64_t at = plan.prelude_size;
    std::int64_t faulted = 0;  // of an encoded file: its pages had so far, a piece ahead of the rows
    for (std::int64_t r = 0; r < plan.height && plan.width > 0; ++r) {
        if (plan.run_length && at + plan.row_bound > faulted) {
            const std::int64_t ahead = at + plan.row_bound + WRITE_PIECE_BYTES;
            const std::int64_t upto = ahead < bound ? ahead : bound;
            prefault(out + faulted, upto - faulted);
            faulted = upto;
        }
        at += static_cast<std::int64_t>(encode_row(plan, r, &scratch, out + at));
    }
    if (plan.tga2) {
        fill_epilogue(plan, at, out + at);
        at += EPILOGUE;
    }
    free_scratch(&scratch);
    free_plan(&plan);
    // An encoded file is usually far below its bound: the rest goes back.
    if (at < bound) {
        if (auto* smaller = static_cast<std::uint8_t*>(std::realloc(out, static_cast<std::size_t>(at > 0 ? at : 1))))
            out = smaller;
    }
    *bytes = out;
    *size = static_cast<std::size_t>(at);
    return TGA_OK;
}

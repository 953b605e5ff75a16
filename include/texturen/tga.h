// tga.h - TGA files to and from a plain in-memory record.
//
//     TgaImage* image = tga_decode("picture.tga");  // any TGA file (tga_load: uncompressed ones)
//     if (image && image->status == TGA_OK)
//         show(image->pixels, image->width, image->height, image->bits_per_pixel);
//     else if (image) printf("refused: %s\n", image->reason);
//     tga_free(image);  // also fine when image is null
//
// What it does: tga_load reads uncompressed true-colour (type 2) and grey-scale
// (type 3) files; tga_decode and tga_decode_memory read every TGA file (types 1,
// 2, 3, 9, 10, 11) into the forms tga_load gives, tga_decode_with and
// tga_decode_memory_with within a size the caller sets; tga_info and
// tga_info_memory say what a file declares without reading its pixels, and
// tga_decode_form what tga_decode makes of it. tga_write
// writes types 2 and 3; tga_write_as and tga_encode (to memory) write all six, top
// row first or not, with an ID field and a TGA 2.0 footer; tga_write_with and
// tga_encode_with keep what a file says of itself (its ID field and extension
// area) through a conversion. tga_to_grey converts to grey-scale, tga_flip_rows
// turns the rows top first, and tga_screenshot saves the OpenGL frame buffer.
// TEXTUREN_VERSION_NUMBER and tga_version say which version a program was built
// and runs with. Nothing is printed: every outcome
// is a status code, and a reader's refusal is also a sentence in its record.
//
// Pixel layout in memory: rows one after another, the bottom row first (the order
// in which OpenGL takes texture data and returns pixels read back), no padding.
// A pixel of 3 or 4 bytes is R, G, B (then A); the file holds B, G, R (then A).
// Pixels of 1 or 2 bytes are kept exactly as the file holds them.
//
// Ownership: a record from a reader is the caller's and tga_free releases it with
// its pixels. Pixel buffers come from aligned_alloc (after tga_to_grey, from
// realloc), so free releases them too; tga_write takes over the buffer it is
// handed. tga_write_as, tga_encode and the queries only read what they are given,
// and no operation keeps a pointer to its input once it returns.
//
// Limits and guarantees: sides of at most 32767 pixels (the header's fields are
// signed 16-bit numbers for the record); any input, however malformed, gives a
// status code, and no operation reads outside its input; a file that claims more
// pixels than its size can hold is refused before its pixel buffer is reserved,
// and so, by tga_decode_with, is a picture larger than its caller allows.
// Beside its input and its result each operation's scratch memory is bounded, a
// few hundred KiB whatever the picture's size (docs/performance.md gives the
// figures, and the speed). Operations keep no state between calls but
// snapshot_counter (see tga_write_numbered).
//
// Threads: several threads may use the module at once, each with pictures of its
// own (records, pixel buffers, byte buffers and files), as a batch converter does;
// a test under ThreadSanitizer shows it. What is not safe so: tga_write_numbered
// and tga_screenshot share snapshot_counter, so no two of them may run at once,
// nor while a thread reads or sets the counter; tga_screenshot also needs the
// thread that owns the current OpenGL context (the GLUT thread); and one record
// must not be changed by one thread (tga_to_grey, tga_free) while another reads it.

#ifndef TEXTUREN_IMAGE_TGA_H
#define TEXTUREN_IMAGE_TGA_H

#include <stddef.h>
#include <stdint.h>
#include <texturen/version.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

// What the shared library exports: these declarations and nothing else.
#if defined(__GNUC__)
#define TGA_API __attribute__((visibility("default")))
#else
#define TGA_API
#endif

// Status codes: 0 for success, negative for failure. tga_status_text names them.
// Macros, so that C and C++ read them alike.
#define TGA_OK 0
#define TGA_ERR_TYPE (-1)      // an image type, depth or size that cannot be read or written
#define TGA_ERR_MEMORY (-2)    // the pixel buffer or an operation's scratch could not be had
#define TGA_ERR_COLORMAP (-3)  // colour-mapped: tga_load reads none, tga_decode none without a usable map
#define TGA_ERR_READ (-4)      // the file is shorter than it says, or reading failed
#define TGA_ERR_OPEN (-5)      // the file could not be opened or created
#define TGA_ERR_WRITE (-6)     // writing or closing the file failed (a full disk)

// The room for a refusal's reason in a record, its zero byte included.
#define TGA_REASON_SIZE 160

// One picture in memory. Fields a load did not reach stay zero.
typedef struct TgaImage {
    int32_t status;          // result of tga_load or tga_decode: TGA_OK or a negative code
    uint8_t image_type;      // TGA image type: 2 true-colour, 3 grey-scale; on a refusal the file's
    uint8_t bits_per_pixel;  // depth; bytes per pixel is this / 8
    int16_t width;           // pixels per row
    int16_t height;          // number of rows
    uint8_t* pixels;         // width * height * bytes-per-pixel bytes, from aligned_alloc; or null
    // On a refusal by tga_load, tga_decode or tga_decode_memory, why, in a sentence
    // a user can act on ("the file ends inside its run-length encoded pixels: ...");
    // empty on TGA_OK. The codes say which rule refused; this says what the file
    // holds. Always zero-terminated.
    char reason[TGA_REASON_SIZE];
} TgaImage;

// Loads the file at `path` (opened as given, so relative to the working directory).
// Returns a new record, owned by the caller and released with tga_free, whose
// `status` tells the outcome; returns null only when the record itself cannot be
// allocated. A refused file keeps the header fields that were read, so a caller can
// say why. `pixels` is set only on TGA_OK, and then holds every byte of the image.
//   TGA_ERR_OPEN      null path, or the file cannot be opened
//   TGA_ERR_COLORMAP  image type 1
//   TGA_ERR_TYPE      image type other than 1, 2, 3 (an empty file has type 0), a
//                     width or height above 32767 (negative in the signed field),
//                     or a depth from 9 to 31 bits that is not whole bytes (15 bits
//                     and the like, which tga_decode reads); a depth below 8 bits
//                     gives an empty picture and TGA_OK
//   TGA_ERR_READ      the header, ID field, colour map or pixel data ends early, or a
//                     read fails; checked before allocating, so a tiny file cannot
//                     claim gigabytes
//   TGA_ERR_MEMORY    the pixel buffer cannot be allocated
// Bytes after the pixel data (footers, extension areas) are ignored. A file whose
// descriptor says "top row first" has its rows reversed into the bottom-first order.
TGA_API TgaImage* tga_load(const char* path);

// Decodes any TGA file: colour-mapped, true-colour and grey-scale, uncompressed or
// run-length encoded (types 1, 2, 3, 9, 10, 11). Returns a record as tga_load does,
// with the same ownership and status codes, whose pixels are always in one of the
// forms tga_load gives and tga_write takes: 8-bit grey-scale (type 3), 24-bit R, G, B
// or 32-bit R, G, B, A (type 2), bottom row first, left to right, whatever origin
// the descriptor (bits 4 and 5) declares. On TGA_OK, `image_type` and
// `bits_per_pixel` describe the result (3 and 8, 2 and 24, or 2 and 32); on a
// refusal they keep the file's values, with width and height, so a caller can say
// why.
//   Depths: colour-mapped 8- or 16-bit indices into a map of 15-, 16-, 24- or 32-bit
//   entries, where index i is entry i - (the map's first entry index); true-colour
//   15, 16, 24 and 32 bits; grey-scale 8 bits and 16 (grey, then alpha). A 5-bit
//   channel becomes v * 255 / 31, rounded down.
//   Result: grey-scale gives 8 bits, other types 24, unless the pixels carry an
//   alpha, which makes the result 32-bit (grey repeated in R, G and B): 32-bit
//   pixels and map entries always; 16-bit ones (ARRRRRGG GGGBBBBB) only when the
//   descriptor counts alpha bits (bits 0-3 not 0), and then A is 255 or 0 as their
//   top bit is set or not; 16-bit grey-scale always; 15-bit never. The alpha is
//   straight, not premultiplied, in every result.
//   A TGA 2.0 extension area (found through the footer "TRUEVISION-XFILE.")
//   decides the alpha by its attributes type: 1 and 2 (undefined alpha) make the result
//   opaque, 24-bit or 8-bit grey-scale, and so does 0 (no alpha) unless the
//   descriptor counts alpha bits, whose count then wins; 3 (alpha) keeps it; 4
//   (premultiplied alpha) keeps it with each colour divided by its alpha, c * 255
//   / a rounded and at most 255, a pixel of alpha 0 staying as it is. A picture
//   whose alpha is 0 in every pixel is given alpha 255 in every pixel instead,
//   unless its extension area says 3 or 4: no one means a picture wholly
//   transparent, and writers that know no alpha leave those bytes 0. (tga_load
//   keeps every byte as the file holds it.)
//   Run-length packets may run across row ends. A packet that runs past the last
//   pixel is decoded up to it and the rest is ignored, even if the file ends
//   inside it. The ID field, a true-colour file's colour map, the developer and
//   extension areas and the footer are skipped.
// Refusals, never with a pixel buffer:
//   TGA_ERR_OPEN      null path, or the file cannot be opened
//   TGA_ERR_TYPE      an image type other than the six above, a depth the type
//                     cannot have, or a width or height above 32767
//   TGA_ERR_COLORMAP  a colour-mapped file without a colour map (colour-map type
//                     not 1), with entries of another size, or with a pixel whose
//                     index lies outside the map
//   TGA_ERR_READ      the header, ID field, colour map or pixels end early, or a
//                     read fails; checked before allocating as far as the file's
//                     size allows: uncompressed it must hold every pixel, encoded
//                     at least one packet of a count byte and a pixel for every
//                     128 pixels, so a tiny file cannot claim gigabytes
//   TGA_ERR_MEMORY    the pixel buffer or the decoder's scratch cannot be had
// A pipe or another input that is not a regular file is read to its end first:
// every input gives what a regular file of the same bytes gives, the TGA 2.0
// footer included.
TGA_API TgaImage* tga_decode(const char* path);

// Decodes the TGA file whose `size` bytes lie at `data` (read out of an archive, a
// network message or an asset bundle): for every input the same record, status
// and pixels as tga_decode of a file holding those bytes. It reads only inside
// [data, data + size), never copies the input and keeps no pointer into it; the
// caller keeps ownership of the bytes and may release them at once. The record
// and its pixels are the caller's, as from tga_decode.
//   TGA_ERR_OPEN      null data (as for a null path); any other code as tga_decode
//                     gives it, TGA_ERR_READ for bytes that end early
TGA_API TgaImage* tga_decode_memory(const void* data, size_t size);

// What a caller may ask of one decode: tga_decode_with and tga_decode_memory_with
// take it, and keep nothing of it once they return, so that threads may each pass
// their own. A null pointer, or all fields zero, asks for nothing: the decode is
// tga_decode's.
typedef struct TgaDecodeOptions {
    // The most bytes the result's pixels may take: width * height * the result's
    // bytes a pixel (1, 3 or 4, as tga_decode gives the picture); 0: no limit but
    // the sides'. The decoder's own scratch, bounded whatever the picture, and a
    // pipe's bytes, which are read to their end first, do not count.
    uint64_t max_pixel_bytes;
} TgaDecodeOptions;

// tga_decode with `options`: for every file the record, ownership and codes of
// tga_decode, but for one refusal more:
//   TGA_ERR_MEMORY    the result's pixels would take more than max_pixel_bytes:
//                     told from the header and the extension area before a pixel
//                     is read or the pixel buffer reserved (so this refusal comes
//                     before those the pixels give), the reason naming both
//                     numbers. The record keeps the file's header fields, as for
//                     any refusal.
TGA_API TgaImage* tga_decode_with(const char* path, const TgaDecodeOptions* options);

// tga_decode_memory with `options`, as tga_decode_with is tga_decode with them.
TGA_API TgaImage* tga_decode_memory_with(const void* data, size_t size, const TgaDecodeOptions* options);

// Releases the record and its pixel buffer. Given null, does nothing.
TGA_API void tga_free(TgaImage* image);

// The bytes of a TGA file's header, which every file begins with.
#define TGA_HEADER_SIZE 18
// The most bytes an image ID field holds: its length is one header byte.
#define TGA_ID_MAX_BYTES 255
// The image descriptor: its place in the header, and its bits.
#define TGA_DESCRIPTOR_OFFSET 17
#define TGA_DESCRIPTOR_ALPHA_BITS 0x0f     // bits 0-3: the alpha bits of a pixel
#define TGA_DESCRIPTOR_RIGHT_TO_LEFT 0x10  // bit 4: each row's first pixel is its rightmost
#define TGA_DESCRIPTOR_TOP_FIRST 0x20      // bit 5: the top row comes first

// What a TGA file declares, without its pixels: every header field, the ID field,
// the TGA 2.0 footer and the extension area it points at, and whether tga_load
// would read the file. A plain record: fixed-size arrays, nothing to free. Numbers
// are as the file stores them; a text is its field's bytes up to the first zero
// byte (all of them when there is none), then a zero. Fields the file does not
// reach stay zero.
typedef struct TgaInfo {
    int64_t file_size;  // bytes of the file (or of the input in memory); -1 when it could not be read
    // The 18-byte header, field by field.
    uint8_t id_length;              // bytes of the ID field that follow the header
    uint8_t colour_map_type;        // 1 when a colour map follows the ID field
    uint8_t image_type;             // 1, 2, 3 colour-mapped, true-colour, grey-scale; 9, 10, 11 run-length encoded
    uint16_t colour_map_first;      // the index of the colour map's first entry
    uint16_t colour_map_length;     // its entries
    uint8_t colour_map_entry_bits;  // bits of one entry: 15, 16, 24 or 32
    uint16_t x_origin;
    uint16_t y_origin;
    uint16_t width;          // as declared, up to 65535: the readers refuse more than 32767
    uint16_t height;         // rows
    uint8_t bits_per_pixel;  // depth
    uint8_t descriptor;      // TGA_DESCRIPTOR_ALPHA_BITS, _RIGHT_TO_LEFT, _TOP_FIRST
    // The ID field: id_length bytes, or fewer when the file ends first; any bytes,
    // zeros among them, then a zero, so that a text ID reads as a C string.
    uint8_t id_bytes;  // the bytes of the ID field the file holds
    char id[TGA_ID_MAX_BYTES + 1];
    // The TGA 2.0 footer: its last 26 bytes end in "TRUEVISION-XFILE." and a zero.
    bool has_footer;
    uint32_t extension_offset;  // where the footer says the extension area begins; 0: none
    uint32_t developer_offset;  // where it says the developer area begins; 0: none
    // The extension area, taken as tga_decode takes one: the footer's offset points
    // at 495 bytes that lie whole between the header and the footer, at or after
    // the place where the image data can end at the earliest (every pixel, or for a
    // run-length encoded file a count byte and a pixel for every 128). One that
    // begins before is image data that happens to spell a footer; the fields below
    // are then zero.
    bool has_extension_area;
    uint16_t extension_size;            // as stored: 495
    char author[42];                    // 41 bytes
    char comments[4][82];               // four lines of 81 bytes
    uint16_t date_time[6];              // month, day, year, hour, minute, second; all 0: none
    char job[42];                       // the job's name or ID, 41 bytes
    uint16_t job_time[3];               // hours, minutes, seconds
    char software_id[42];               // 41 bytes
    uint16_t software_version;          // the version times 100; 0: none
    char software_letter;               // the version's letter; a space or 0: none
    uint32_t key_colour;                // A, R, G, B from the top byte down
    uint16_t aspect_numerator;          // the pixel's width to its height...
    uint16_t aspect_denominator;        // ... 0: none
    uint16_t gamma_numerator;           // the gamma...
    uint16_t gamma_denominator;         // ... 0: none
    uint32_t colour_correction_offset;  // of the colour-correction table; 0: none
    uint32_t postage_stamp_offset;      // of the postage stamp; 0: none
    uint32_t scan_line_offset;          // of the scan-line table; 0: none
    uint8_t attributes_type;  // 0 no alpha, 1 and 2 undefined alpha (to ignore, to keep), 3 alpha, 4 premultiplied
    // What tga_load gives for the file: its rules look at the header and the
    // file's size alone, so the status is known without reading the pixels
    // (TGA_OK, unless the pixel buffer cannot be had or a read fails on the way),
    // and the sentence that tga_load puts in its record's reason ("" on TGA_OK).
    int32_t load_status;
    char load_reason[TGA_REASON_SIZE];
} TgaInfo;

// Fills `info` with what the file at `path` declares, without decoding its pixels.
// A pipe or another file that is not a regular one is read to its end first, into
// memory, so that it gives what a file of the same bytes gives. Keeps nothing:
// `info` is the caller's, wholly overwritten, its padding too, so that two records
// compare with memcmp.
// Returns the query's own status (load_status is tga_load's):
//   TGA_OK          the file holds the whole header (the fields above are set)
//   TGA_ERR_READ    the file ends inside the header, or a read fails (a directory);
//                   the fields it did reach are set
//   TGA_ERR_OPEN    null path, or the file cannot be opened
//   TGA_ERR_MEMORY  a pipe's bytes cannot be held
//   TGA_ERR_TYPE    null info; nothing is set
// load_status and load_reason are set in every case but the last: on TGA_ERR_OPEN
// to what tga_load gives (TGA_ERR_OPEN, and why).
TGA_API int tga_info(const char* path, TgaInfo* info);

// The same for the `size` bytes at `data`, for every input what tga_info gives
// for a file of those bytes. Reads only inside [data, data + size) and keeps no
// pointer into it. Returns as tga_info; TGA_ERR_OPEN for null data.
TGA_API int tga_info_memory(const void* data, size_t size, TgaInfo* info);

// What tga_decode makes of a file, told from the query's record alone: the form
// of its result and the status it gives before reading any pixel. A plain record,
// nothing to free.
typedef struct TgaForm {
    // TGA_OK, or the refusal tga_decode gives for the file: by its header, or for a
    // file too short for the pixels it declares (TGA_ERR_READ). On TGA_OK the
    // decode can still fail while reading the pixels: an index outside the colour
    // map, run-length packets that end early, a read or the pixel buffer failing.
    int32_t status;
    // The result as tga_decode gives it (TgaImage's image_type and
    // bits_per_pixel): 3 and 8, 2 and 24, or 2 and 32. Set whenever the header
    // allows a picture, TGA_ERR_READ for a short file included; 0 otherwise.
    uint8_t image_type;
    uint8_t bits_per_pixel;
    bool alpha;          // the result's fourth byte is the file's alpha (32 bits)
    bool premultiplied;  // its colours come divided by that alpha (extension area type 4)
    // Why, on a refusal, as tga_decode's record would say it; "" on TGA_OK.
    char reason[TGA_REASON_SIZE];
} TgaForm;

// Fills `form` from `info`, a record that tga_info or tga_info_memory filled, by
// tga_decode's rules (see there): the header, the extension area's attributes type
// and the file's size decide, and nothing is read. Returns TGA_OK, or TGA_ERR_TYPE
// for a null pointer (nothing set). A record whose query could not read the file
// (file_size -1) gives the status and reason tga_decode gives for it.
TGA_API int tga_decode_form(const TgaInfo* info, TgaForm* form);

// Writes `pixels` (laid out as in a TgaImage, width * height * (bits / 8) bytes) to a
// new or truncated file at `path`: image type 2 for 24 and 32 bits, 3 otherwise,
// bottom row first, no ID field or colour map. Takes over `pixels`: it frees the
// buffer before returning, whatever the outcome, so the caller must not touch it
// afterwards. `pixels` may be null for an empty image. A depth below 8 bits gives a
// pixel of no bytes: the file is the header alone, declaring that depth.
// Returns TGA_OK;
//   TGA_ERR_TYPE    a negative width or height, a depth from 9 to 31 bits that is
//                   not a whole number of bytes (15, say: its header would not
//                   describe its pixels), or no buffer for a non-empty image;
//                   refused before the file is created or emptied
//   TGA_ERR_MEMORY  the writer's staging buffer cannot be had
//   TGA_ERR_OPEN    null path, or the file cannot be created
//   TGA_ERR_WRITE   a write or the close failed; a regular file is removed again
TGA_API int tga_write(const char* path, int16_t width, int16_t height, uint8_t bits, uint8_t* pixels);

// What tga_write_as and tga_encode write. A null pointer in place of the record
// is the form tga_write writes; all fields zero (false, null) is the same but
// for the descriptor of a 32-bit picture, which every form of these writers
// declares with 8 alpha bits (tga_write declares none).
typedef struct TgaWriteOptions {
    bool run_length;  // image types 9, 10, 11; no packet runs past the end of a row
    bool top_first;   // rows top first, descriptor bit 5 set
    bool colour_map;  // type 1 (9): 8-bit indices into a map of the picture's own colours
    const char* id;   // null, or text of at most 255 bytes for the image ID field
    bool tga2;        // a TGA 2.0 extension area and footer
} TgaWriteOptions;

// Writes `image`, a record as tga_load and tga_decode give it (status TGA_OK; 8-bit
// grey, 24-bit R, G, B or 32-bit R, G, B, A; rows bottom first), to a new or
// truncated file at `path`, in the form `options` asks for. Only reads the record:
// its pixels stay the caller's, unchanged. With null options it writes the bytes
// tga_write writes.
//   Descriptor: bit 5 with top_first; bits 0-3 say 8 alpha bits for a 32-bit
//   picture (pixels or map entries), so that readers that honour the count keep
//   its alpha; 0 for others, and for every picture with null options.
//   File layout: the header; the ID field (the text of `id` without its zero);
//   the colour map; the pixels, rows bottom first or top first, left to right;
//   with tga2 the 495-byte extension area and the 26-byte footer.
//   run_length: every row is cut into run packets (one pixel repeated 2 to 128
//   times) and literal packets (1 to 128 pixels) so that the row takes the fewest
//   bytes; no packet spans two rows, so a row never takes more than its
//   uncompressed bytes and one count byte for every 128 pixels.
//   colour_map: a 24-bit picture gets 24-bit map entries, a 32-bit one 32-bit
//   entries (B, G, R, A), one for each colour it holds, in the order the colours
//   first appear from the bottom row up; exact, never quantised. An 8-bit grey
//   picture stays grey-scale (type 3, or 11 with run_length) whatever colour_map
//   says.
//   tga2: the extension area holds the software ID "texturen", its version
//   (major * 100 + minor, and a space for a letter), the attributes type 3
//   (useful alpha) for a 32-bit picture and 0 (no alpha) otherwise, and no time
//   stamp or other field, so the same picture always gives the same bytes.
//   Alpha 0 everywhere: a non-empty 32-bit picture whose alpha is 0 in every
//   pixel gets that extension area and footer whatever tga2 says, since
//   tga_decode gives such a picture opaque unless an area vouches for its alpha;
//   so every picture these options write decodes again as it went in. (With
//   null options, tga_write's bytes, it has none, and decodes opaque.)
// Returns TGA_OK; or, leaving no file behind:
//   TGA_ERR_TYPE      null image, a status other than TGA_OK, a depth other than 8,
//                     24 or 32, a negative width or height, no pixels for a
//                     non-empty picture, or an ID longer than 255 bytes
//   TGA_ERR_COLORMAP  colour_map for a picture of more than 256 colours
//   TGA_ERR_MEMORY    the writer's scratch cannot be had
//   TGA_ERR_OPEN      null path, or the file cannot be created
//   TGA_ERR_WRITE     a write or the close failed; a regular file is removed again
// Refusals other than TGA_ERR_OPEN and TGA_ERR_WRITE come before the file is
// opened, so an existing file at `path` stays as it was.
TGA_API int tga_write_as(const char* path, const TgaImage* image, const TgaWriteOptions* options);

// The bytes tga_write_as writes with the same image and options, in a buffer from
// malloc that the caller releases with free: *bytes points at it and *size is its
// length. On failure *bytes is null and *size 0 (both pointers must be non-null,
// or TGA_ERR_TYPE is returned and nothing is set). Returns what tga_write_as
// returns, less TGA_ERR_OPEN and TGA_ERR_WRITE; TGA_ERR_MEMORY also when the
// buffer cannot be had: it is sized for the largest file the options can give
// (uncompressed, plus a count byte for every 128 pixels of a row when run-length
// encoding) and shrunk to the file once written.
TGA_API int tga_encode(const TgaImage* image, const TgaWriteOptions* options, uint8_t** bytes, size_t* size);

// tga_write_as and tga_encode, keeping what a file says of itself: `kept` is a
// record as tga_info fills it (of the file a picture was decoded from, say, or
// made by the caller), and only read. A null `kept` gives exactly what
// tga_write_as and tga_encode give; with one, null options stand for all fields
// zero (tga_write's form holds none of these fields), and:
//   ID field: id_bytes bytes of `id`, zero bytes among them, unless options->id
//   is set, which replaces it.
//   Extension area: written when has_extension_area is set, and also whenever
//   tga_write_as would write one (tga2, a picture of alpha 0 everywhere); one
//   area and footer in every case. Its author, comments, date_time, job, job_time, key_colour,
//   aspect_numerator and _denominator and gamma_numerator and _denominator are
//   kept's (zero when has_extension_area is not set), each text cut, where it
//   fills its field, to end in the zero TGA 2.0 asks for (40 bytes of author, a
//   comment line's 80, job's 40). The software ID and version are always the
//   writer's own, as with tga2: it wrote the file. The attributes type is the
//   writer's (3 for a 32-bit picture, 0 otherwise): the picture's alpha is what
//   the decoder settled, premultiplied colours divided out. The colour-correction
//   table, postage stamp, scan-line table and developer area are not written and
//   their offsets are 0.
//   Every other field of `kept` (the header's, the footer's, load_status...) is
//   ignored: the picture and the options decide the file's form.
// Returns as tga_write_as (and tga_encode) return.
// A record rather than new fields of TgaWriteOptions, which compiled callers
// hand by pointer at its present size: TgaInfo is already filled whole by
// tga_info, so these take nothing a caller's record lacks.
TGA_API int tga_write_with(const char* path, const TgaImage* image, const TgaWriteOptions* options,
                           const TgaInfo* kept);
TGA_API int tga_encode_with(const TgaImage* image, const TgaWriteOptions* options, const TgaInfo* kept, uint8_t** bytes,
                            size_t* size);

// The number the next tga_write_numbered puts in its file name. Starts at 0, rises
// by one after every numbered write, failed or not, and wraps from the largest
// int32 to the smallest. A program may set it, for example to continue a series.
extern TGA_API int32_t snapshot_counter;

// As tga_write, to the file named "<prefix><snapshot_counter>.tga" ("%s%d.tga"),
// then raises the counter. A null prefix gives TGA_ERR_OPEN (and uses its number).
TGA_API int tga_write_numbered(const char* prefix, int16_t width, int16_t height, uint8_t bits, uint8_t* pixels);

// Reads the rectangle (x, y, width, height) of the current OpenGL context's read
// buffer, lower-left corner in window coordinates, as RGBA bytes and stores it with
// tga_write_numbered as a 32-bit file (B, G, R, A per pixel).
// Precondition: the calling thread has a current OpenGL context (a GLUT program's,
// once its window is created) and is the thread that owns it; nothing here can
// check that. Pixels of the rectangle outside the window are whatever OpenGL gives
// for them, which it leaves undefined. The read uses its own pixel-pack settings
// and puts the program's back afterwards. Returns what tga_write_numbered returns,
// or, without writing or using up a number:
//   TGA_ERR_TYPE    a negative width or height, or one above 32767
//   TGA_ERR_MEMORY  the read-back buffer cannot be allocated
// The one operation that needs OpenGL, so it has a library of its own beside the
// module: libtexturen-screenshot (CMake texturen::screenshot, pkg-config
// texturen-screenshot), which brings OpenGL along, while libtexturen (texturen::tga,
// texturen) needs none. A build configured with -DTEXTUREN_OPENGL=OFF leaves it out.
TGA_API int tga_screenshot(const char* prefix, int x, int y, int width, int height);

// Turns a true-colour image (3 or more bytes per pixel, R, G, B first) into an 8-bit
// grey-scale image (type 3) in place: grey = trunc((0.30 R + 0.59 G) + 0.11 B) in
// double precision. The grey bytes take the front of the pixel buffer, which then
// shrinks to fit them, so `pixels` may change. Leaves the image unchanged when it
// is null, already 8 bits, has no pixel buffer, or fewer than 3 bytes per pixel.
TGA_API void tga_to_grey(TgaImage* image);

// Reverses the order of the rows of `image`'s pixels in place, width *
// (bits_per_pixel / 8) bytes a row: a record of rows bottom first, as the readers
// give it, becomes one of rows top first, as many toolkits want them, and back.
// Needs no memory of its own, so it cannot fail. Does nothing for a null image,
// one without pixels, or one of fewer than 2 rows.
TGA_API void tga_flip_rows(TgaImage* image);

// A short English sentence for a status code ("the file could not be opened"), for
// messages; true of every operation that gives the code. Static storage; never
// null, also for codes it does not know.
TGA_API const char* tga_status_text(int status);

// The name of a status code's macro ("TGA_ERR_OPEN"), for logs and scripts.
// Static storage; "unknown" for codes it does not know, never null.
TGA_API const char* tga_status_name(int status);

// The version of the library that runs, as TEXTUREN_VERSION_NUMBER counts it
// (major * 10000 + minor * 100 + patch): TEXTUREN_VERSION_NUMBER is the version of
// the header a program was compiled with, this the one it was linked or loaded
// with. Within one major version a newer library takes every program built
// against an older header.
TGA_API int32_t tga_version(void);

#ifdef __cplusplus
}
#endif

#endif

// What tgatool's commands share: exit statuses, messages, the outputs.
//
// tgatool.cpp lists the commands and runs the one named, its command line read
// by its table (command_line.cpp); each command is the file of its name, and
// input.cpp reads every command's input. info.cpp reports on files
// (file_facts.cpp words what a file declares and whether the viewer takes it,
// extension_area.cpp a TGA 2.0 extension area's fields); grey.cpp, copy.cpp
// and sample.cpp make new ones (output.cpp writes them, as TGA or PNG);
// reflect.cpp makes sphere maps of photos and panoramas; show.cpp runs the
// viewer on a picture (shrink.cpp makes it smaller, capture.cpp saves a frame,
// children.cpp starts and ends the programs, interrupt.cpp undoes what a
// signal would leave);
// convert.cpp writes a file in another form (turn.cpp flips and rotates its
// picture); batch.cpp does many files at once, progress.cpp words its progress
// line. tgatool uses the module through its public header alone, as any
// program does.

#ifndef TEXTUREN_TOOLS_TGATOOL_H
#define TEXTUREN_TOOLS_TGATOOL_H

#include "command_line.h"
#include "texturen/tga.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Exit statuses, for scripts.
constexpr int EXIT_OK = 0;       // every file was accepted, or written
constexpr int EXIT_REFUSED = 1;  // a file was refused, or a write failed
constexpr int EXIT_USAGE = 2;    // the command line was wrong; nothing was done

// The size of the sphere maps of reflect (by default) and show: as the default
// texture, since at 800 x 600 a larger map shows no more, and costs the viewer's
// start (its mipmaps) four times as much a step.
constexpr int REFLECT_MAP_SIZE = 512;

// Says what is wrong with `command`'s command line and how it goes; returns
// EXIT_USAGE.
int command_usage_error(const Command& command, const std::string& message);

// What the help says a command reads: TGA files, and the picture formats this
// tgatool was built to read.
#if TEXTUREN_PICTURES
#define TGATOOL_PICTURES_TOO "; or a PNG, JPEG or WebP picture"
#else
#define TGATOOL_PICTURES_TOO ""
#endif

// How messages name "-" as an output.
constexpr const char* STANDARD_OUTPUT = "standard output";

// Writes the file `out` through `write`, which writes a whole file at the path it
// is given and returns a status code. The picture goes into a new file beside
// `out` (temporaries.h), renamed to `out` only once complete: a stop or a failed
// write leaves the file that was there, or none where there was none. A file
// that is there keeps its permissions, but the name gets a new file: its other
// hard links keep the old picture. A symbolic link is followed to the file it
// names, which is written (the link stays a link); a device or a FIFO is written
// where it is.
int write_over(const char* out, const std::function<int(const char*)>& write);

// The directory of `path`: "." for a bare name, "/" for one at the root.
std::string directory_of(const std::string& path);

// Whether `path` ends in ".png", in any case: such an output is written as PNG.
bool names_png(const char* path);

// Writes `image` (one of the forms tga_decode gives) as `out`: to standard output
// for "-", as TGA with `options`; for a name ending in .png as a PNG file of the
// same pixels (the options are TGA's: a command refuses them first); else as TGA
// with `options`, through write_over. Null options give tga_write's bytes. A TGA
// file keeps `kept`'s ID field and extension area, when not null, as
// tga_write_with keeps them. When it fails, says why.
int write_picture(const char* out, const TgaImage& image, const TgaWriteOptions* options,
                  const TgaInfo* kept = nullptr);

// Writes `pixels` (taken over, and freed) in tga_write's form as `out`, through
// write_picture.
int write_pixels(const char* out, std::int16_t width, std::int16_t height, std::uint8_t bits, std::uint8_t* pixels);

// Decodes `in` (as decode_or_report), hands the record and the image type `in`
// declares to `change`, when not null, and writes the result in tga_write's form
// as `out`, through write_picture: copy's and grey's file, one of a batch's.
int rewrite_picture(const char* in, const char* out, void (*change)(TgaImage* image, std::uint8_t declared_type));

// Prints "tgatool: FILE: reason" on stderr.
void report(const char* file, const std::string& reason);

// Prints "tgatool: message" on stderr.
void say(const std::string& message);

// From now on, keeps this thread's messages (report's and say's), as their lines,
// in `into` instead of printing them; null prints them again.
void capture_reports(std::string* into);

// What every command says of a picture of another format (`format` as
// picture_signature_format names it): scripts/run shows it, converting it, and the
// README's commands make a texture of it.
std::string not_tga_sentence(const char* file, const char* format);

#endif

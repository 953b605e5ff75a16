// What tgatool's commands share: exit statuses, parsed arguments, messages.
//
// tgatool.cpp reads the command line and hands each command its files; info.cpp
// reports on files (file_facts.cpp words what a file declares and whether the
// viewer takes it, extension_area.cpp a TGA 2.0 extension area's fields),
// write.cpp makes new ones (output.cpp writes them, as TGA or PNG), reflect.cpp
// makes sphere maps of photos and panoramas, show.cpp runs the viewer on a
// picture (shrink.cpp makes it smaller, capture.cpp saves a frame,
// children.cpp starts and ends the programs, interrupt.cpp undoes what a signal
// would leave), and
// convert.cpp writes a file in another form (turn.cpp flips and rotates its
// picture); batch.cpp does many files at once, progress.cpp words its progress
// line. tgatool uses the module through its public header alone, as any
// program does.

#ifndef TEXTUREN_TOOLS_TGATOOL_H
#define TEXTUREN_TOOLS_TGATOOL_H

#include "texturen/tga.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Exit statuses, for scripts.
constexpr int EXIT_OK = 0;       // every file was accepted, or written
constexpr int EXIT_REFUSED = 1;  // a file was refused, or a write failed
constexpr int EXIT_USAGE = 2;    // the command line was wrong; nothing was done

// An option a command takes for itself, with its value (null for a flag).
struct CommandOption {
    const char* name;
    const char* value;
};

// A command line after the command's name: options taken out, files in order.
struct Arguments {
    std::vector<const char*> files;
    bool json;                           // info --json
    std::vector<CommandOption> options;  // the command's own, in order, for it to judge
};

int run_info(const Arguments& arguments);
int run_grey(const Arguments& arguments);
int run_copy(const Arguments& arguments);
int run_sample(const Arguments& arguments);
int run_reflect(const Arguments& arguments);
int run_convert(const Arguments& arguments);
int run_show(const Arguments& arguments);

// The size of the sphere maps of reflect (by default) and show: as the default
// texture, since at 800 x 600 a larger map shows no more, and costs the viewer's
// start (its mipmaps) four times as much a step.
constexpr int REFLECT_MAP_SIZE = 512;

// Says what is wrong with `command`'s command line and how it goes; returns
// EXIT_USAGE.
int command_usage_error(const char* command, const std::string& message);

// Decodes `path` (any TGA file; a pipe gives what a file of its bytes gives),
// reading it once; when the decoder refuses it, says why and returns null.
// `declared_type`, when not null, receives the image type the file declares (the
// record holds the result's).
TgaImage* decode_or_report(const char* path, std::uint8_t* declared_type = nullptr);

// Whether `path` is "-", which stands for standard input or output ("./-" names
// a file of that name).
bool is_standard_stream(const char* path);

// How messages name "-" as an output.
constexpr const char* STANDARD_OUTPUT = "standard output";

// Writes the file `out` through `write`. A symbolic link is followed to the file it
// names, which is written (the link stays a link); a file that is there already,
// the input among them, is replaced by a new one written beside it and renamed
// over it only once complete, with the old one's permissions.
int write_over(const char* out, const std::function<int(const char*)>& write);

// The directory of `path`: "." for a bare name, "/" for one at the root.
std::string directory_of(const std::string& path);

// Whether `path` ends in ".png", in any case: such an output is written as PNG.
bool names_png(const char* path);

// Writes `image` (one of the forms tga_decode gives) as `out`: to standard output
// for "-", as TGA with `options`; for a name ending in .png as a PNG file of the
// same pixels (the options are TGA's: a command refuses them first); else as TGA
// with `options`, through write_over. Null options give tga_write's bytes. When
// it fails, says why.
int write_picture(const char* out, const TgaImage& image, const TgaWriteOptions* options);

// Writes `pixels` (taken over, and freed) in tga_write's form as `out`, through
// write_picture.
int write_pixels(const char* out, std::int16_t width, std::int16_t height, std::uint8_t bits, std::uint8_t* pixels);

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

// Many files at once: grey, copy and convert with --to DIR or --in-place, the
// files side by side on every core (-j N to choose), each refusal kept for the
// summary at the end, so that the lines of different files never mix.

#ifndef TEXTUREN_TOOLS_BATCH_H
#define TEXTUREN_TOOLS_BATCH_H

#include "tgatool.h"

#include <functional>
#include <string>

// What the command line asks of a batch.
struct Batch {
    bool wanted;     // --to or --in-place was given
    const char* to;  // --to DIR; null for --in-place
    unsigned jobs;   // -j N; every core when not given
};

// Whether `option` is --to, --in-place or -j, which read_batch takes.
bool is_batch_option(const CommandOption& option);

// Reads --to, --in-place and -j from `arguments` into `batch`. Returns EXIT_OK,
// or EXIT_USAGE having said what is wrong.
int read_batch(const char* command, const Arguments& arguments, Batch* batch);

// Runs `job` (a status as a command's: EXIT_OK or EXIT_REFUSED, and its
// messages through report) for every file `named`, writing it to the batch's DIR
// under its own name (NAME.tga for a name that is neither TGA's nor PNG's) or
// over itself, on batch.jobs threads. A file named twice is done once; a job
// whose output is another's, or whose input another replaces, is refused, and
// so is --in-place on a picture of another format than its name gives. Then says on stderr how many
// files were `done` ("converted") and repeats each refused file's messages.
// Returns EXIT_OK when every file was written, else EXIT_REFUSED.
int run_batch(const Batch& batch, const std::vector<const char*>& named, const char* done,
              const std::function<int(const char* in, const char* out)>& job);

#endif

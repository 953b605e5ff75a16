// Many files at once: grey, copy and convert with --to DIR or --in-place, the
// files side by side on every core (-j N to choose), each refusal kept for the
// summary at the end, so that the lines of different files never mix.

#ifndef TEXTUREN_TOOLS_BATCH_H
#define TEXTUREN_TOOLS_BATCH_H

#include "tgatool.h"

#include <functional>
#include <string>

// Runs `job` (a status as a command's: EXIT_OK or EXIT_REFUSED, and its
// messages through report) for every file `named`, writing it to the batch's DIR
// under its own name (NAME.tga for a name that is neither TGA's nor PNG's) or
// over itself, on batch.jobs threads. A file named twice is done once; a job
// whose output is another's, or whose input another replaces, is refused, and
// so is --in-place on a picture of another format than its name gives. Then
// says on stderr how many files were `done` ("converted") and repeats each
// refused file's messages.
// Returns EXIT_OK when every file was written, else EXIT_REFUSED.
int run_batch(const Batch& batch, const std::vector<const char*>& named, const char* done,
              const std::function<int(const char* in, const char* out)>& job);

// `job` for the command's IN and OUT, or, with --to or --in-place, run_batch's
// for every file.
int run_one_or_batch(const Arguments& arguments, const char* done,
                     const std::function<int(const char* in, const char* out)>& job);

#endif

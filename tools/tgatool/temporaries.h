// The new files tgatool writes its outputs into: each made beside its output,
// written, and renamed over it only once complete, so that a stop at any moment
// leaves the output as it was or whole. While one is being written, SIGINT,
// SIGTERM, SIGHUP and SIGQUIT remove it before tgatool ends with the signal;
// only a stop that runs no code (SIGKILL, a power cut) can leave one, and its
// name says what it is: NAME.tgatool-XXXXXX.partial beside NAME.

#ifndef TEXTUREN_TOOLS_TEMPORARIES_H
#define TEXTUREN_TOOLS_TEMPORARIES_H

#include <sys/stat.h>

#include <string>

struct LiveTemporary;  // its entry among those that a signal removes

struct Temporary {
    std::string path;
    int descriptor = -1;
    struct stat identity {};  // of the file made, so that only it is removed
    LiveTemporary* live = nullptr;
};

// Makes a new, empty file beside `target` (in its directory), with the
// permissions of a new file under the umask, and counts it among those a signal
// removes. The first call sets the handlers of interrupt.h (INT, TERM, HUP and
// QUIT where they have their default action: an ignored signal stays ignored).
// False, with errno set and nothing made, when the directory takes no new file.
bool temporary_create(const std::string& target, Temporary* temporary);

// The name a writer opens to fill the temporary: /proc/self/fd/N, which leads
// to the file through its descriptor, where the kernel gives it (else its own
// name). A signal may remove the temporary while a writer is about to open it,
// and the handler's thread may then be slow to end the process: a writer that
// opens the temporary's own name meanwhile makes it anew, and that new file
// would be left behind. Through the descriptor it writes into the file removed.
std::string temporary_writing_path(const Temporary& temporary);

// Makes the complete temporary the file `target`: its bytes on the disk first,
// the permissions `mode` when it is not -1, then renamed over `target`. False,
// with errno set and the temporary removed, when any step fails.
bool temporary_commit(Temporary* temporary, const std::string& target, int mode);

// Removes the temporary (only while its name still leads to the file made:
// whatever was put there since stays).
void temporary_discard(Temporary* temporary);

#endif

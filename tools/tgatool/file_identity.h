// Files told apart by what they are, not by how their names are spelled:
// "r.tga", "./r.tga", a symbolic link to it and another hard link of it are one
// file; a name not there yet is known by its directory and its last part.

#ifndef TEXTUREN_TOOLS_FILE_IDENTITY_H
#define TEXTUREN_TOOLS_FILE_IDENTITY_H

#include <sys/types.h>

#include <string>

struct FileIdentity {
    dev_t device;
    ino_t inode;       // of the file; of its directory when the file is not there
    std::string name;  // empty for a file that is there; else the name it would get
    bool known;        // false when not even the directory is there
};

// The file `path` stands for: its symbolic links followed to their end, where the
// last one may name a file not there yet. A name with too many links, or one whose
// link cannot be read, stays as it is.
std::string link_end(const char* path);

// What `path` is, after its links.
FileIdentity file_identity(const char* path);

#endif

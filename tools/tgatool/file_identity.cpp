// Files known by their device and inode.

#include "file_identity.h"

#include "tgatool.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace {

// As the kernel's limit on the links one name may pass through (ELOOP).
constexpr int MAX_LINKS = 40;

}  // namespace

// Reads one link a turn. lstat looks at the link itself, so a last target that is not there is
// still returned as a name.
std::string link_end(const char* path) {
    std::string at = path;
    for (int links = 0; links < MAX_LINKS; ++links) {
        struct stat facts;
        if (lstat(at.c_str(), &facts) != 0 || !S_ISLNK(facts.st_mode)) return at;
        char text[PATH_MAX];
        const ssize_t length = readlink(at.c_str(), text, sizeof text);
        // readlink adds no closing zero and cuts a long target silently, so a full buffer counts
        // as too long.
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof text) return at;  // gone meanwhile, or too long
        const std::string target(text, static_cast<std::size_t>(length));
        if (target[0] == '/') {
            at = target;
        } else {
            // A relative target counts from the link's own directory: a/l pointing to ../r.tga
            // becomes a/../r.tga.
            at = directory_of(at).append("/").append(target);
        }
    }
    // A ring of links ends here, with the name first given.
    return path;
}

FileIdentity file_identity(const char* path) {
    struct stat facts;
    if (stat(path, &facts) == 0) return {facts.st_dev, facts.st_ino, "", true};
    const std::string end = link_end(path);
    const std::size_t slash = end.rfind('/');
    const std::string name = slash == std::string::npos ? end : end.substr(slash + 1);
    // An empty last part, "." or ".." names no new entry in the directory.
    if (stat(directory_of(end).c_str(), &facts) == 0 && !name.empty() && name != "." && name != "..")
        return {facts.st_dev, facts.st_ino, name, true};
    return {0, 0, end, false};
}

// The authority file, through libXau, in the form xauth writes. Its one entry
// is of the wildcard family with no address and no display number, so that it
// serves a display whose number is known only once the server runs.

#include "x_cookie.h"

#include <X11/Xauth.h>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr char COOKIE_NAME[] = "MIT-MAGIC-COOKIE-1";
constexpr std::size_t COOKIE_BYTES = 16;       // the cookie's own size, as xauth makes them
constexpr unsigned short ANY_FAMILY = 0xffff;  // FamilyWild: any address

bool random_bytes(char* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

bool write_x_cookie(const std::string& path, std::string* why) {
    char cookie[COOKIE_BYTES];
    if (!random_bytes(cookie, sizeof cookie)) {
        *why = std::string("no random bytes for the X server's key: ") + std::strerror(errno);
        return false;
    }
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    FILE* file = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
    if (!file) {
        *why = "cannot write the X server's key " + path + ": " + std::strerror(errno);
        if (descriptor >= 0) close(descriptor);
        return false;
    }
    Xauth entry = {};
    entry.family = ANY_FAMILY;
    entry.name_length = static_cast<unsigned short>(sizeof COOKIE_NAME - 1);
    entry.name = const_cast<char*>(COOKIE_NAME);
    entry.data_length = static_cast<unsigned short>(sizeof cookie);
    entry.data = cookie;
    const bool written = XauWriteAuth(file, &entry) == 1;
    const int error = errno;
    if (std::fclose(file) != 0 || !written) {
        *why = "cannot write the X server's key " + path + ": " + std::strerror(written ? errno : error);
        return false;
    }
    return true;
}

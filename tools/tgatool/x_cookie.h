// The key to tgatool show's private X server: a MIT-MAGIC-COOKIE-1 of random
// bytes in an authority file, which the server is started with and which the
// clients allowed on it (tgatool's own connection, the viewer) are given.

#ifndef TEXTUREN_TOOLS_X_COOKIE_H
#define TEXTUREN_TOOLS_X_COOKIE_H

#include <string>

// Writes a new authority file `path` (there must be none yet; mode 0600)
// holding one fresh cookie, good for any display. False, and the reason in
// `why`, when it cannot be written.
bool write_x_cookie(const std::string& path, std::string* why);

#endif

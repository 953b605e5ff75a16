// What tgatool show and its frame capture (capture.cpp) share: starting the viewer.

#ifndef TEXTUREN_TOOLS_SHOW_H
#define TEXTUREN_TOOLS_SHOW_H

#include "children.h"

#include <string>
#include <vector>

// The viewer's exit status for a texture it cannot use.
constexpr int VIEWER_REFUSED = 255;

// The exit status a wait gave: the program's own, or 128 and the signal, as a
// shell says it.
int status_of(int wait_status);

// The first executable file `name` in a directory of $PATH, or empty.
std::string find_on_path(const char* name);

// Starts `viewer` in `directory`, which holds its textur.tga, as a child of
// children.h, with `settings` (NAME=value: its DISPLAY, say) over tgatool's
// environment; false, with errno set, when it cannot run.
bool start_viewer(const std::string& viewer, const std::string& directory, const std::vector<std::string>& settings,
                  Child* child);

#endif

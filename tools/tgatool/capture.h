// tgatool show --png: the viewer run on an X server of its own, and its first
// drawn frame saved as a PNG file.

#ifndef TEXTUREN_TOOLS_CAPTURE_H
#define TEXTUREN_TOOLS_CAPTURE_H

#include <string>

// What a capture came to.
struct Capture {
    int exit_status;  // 0: the frame is in the PNG file; else the viewer's, or 1 when it never ran
    std::string why;  // when not saved and the viewer did not say: the reason in words
};

// Starts a private Xvfb that lets in only the holders of a cookie written in
// `directory`, runs `viewer` on it in `directory` (which holds textur.tga),
// waits for its window and its first frame, saves that frame as `png`, then
// ends the viewer and the server.
Capture capture_first_frame(const std::string& viewer, const std::string& directory, const char* png);

#endif

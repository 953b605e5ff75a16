// The progress line's words.

#include "progress.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double MIN_RATE_SECONDS = 1.0;

// The size is a double so that dividing by it keeps the fraction that is printed.
struct Unit {
    const char* name;
    double bytes;
};

// Decimal units, as file managers and df -H count.
Unit unit_for(std::uint64_t bytes) {
    // Largest first. Anything below a million bytes stays in kB, so 500 bytes print as 0.5 kB.
    if (bytes >= 1000000000) return {"GB", 1e9};
    if (bytes >= 1000000) return {"MB", 1e6};
    return {"kB", 1e3};
}

// "0:06", "12:34" or "1:02:03".
std::string duration(double seconds) {
    // Rounded before it is split, so 59.6 seconds give 1:00 and not 0:60.
    const auto whole = static_cast<unsigned long long>(std::llround(seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%llu:%02llu", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace

std::string progress_line(const Progress& progress) {
    const Unit unit = unit_for(progress.bytes);
    char text[96];
    std::snprintf(text, sizeof text, "%zu/%zu files, %.1f of %.1f %s", progress.files_done, progress.files,
                  static_cast<double>(progress.bytes_done) / unit.bytes,
                  static_cast<double>(progress.bytes) / unit.bytes, unit.name);
    std::string line = text;
    // A rate needs a time to be measured over: in the first moments a few small
    // files done would make it absurd.
    if (progress.bytes_done == 0 || progress.seconds < MIN_RATE_SECONDS) return line;
    const double rate = static_cast<double>(progress.bytes_done) / progress.seconds;  // bytes a second
    const double left = static_cast<double>(progress.bytes - progress.bytes_done) / rate;
    const Unit per_second = unit_for(static_cast<std::uint64_t>(rate));
    std::snprintf(text, sizeof text, ", %.1f %s/s, %s left", rate / per_second.bytes, per_second.name,
                  duration(left).c_str());
    return line + text;
}

// A panorama is the world seen from one point, so the mirror's view needs only its
// direction: its longitude and latitude pick the pixel. The panorama is turned
// so that its middle lies behind the camera: a person at the camera who turns
// round faces it, and the teapot's front, which reflects what is behind the
// camera, shows it, reversed left for right as a mirror shows things. Its left
// and right ends meet behind the teapot, where the camera sees nothing of them.

#include "panorama_environment.h"

#include "picture_lookup.h"
#include "sphere_map.h"

#include <cmath>

namespace {

// Twice the widest the ring of the sphere map shows the world at: the visible
// body spans every direction over a few hundred pixels of the window.
constexpr int MAX_WIDTH = 2048;
constexpr int MAX_HEIGHT = 1024;

Vector panorama_view(const MirrorView& view, const void* context) {
    const PictureLookup& panorama = *static_cast<const PictureLookup*>(context);
    const Vector& d = view.direction;
    // Facing +z, a person's right is -x.
    const double longitude = std::atan2(-d.x, d.z);
    const double latitude = std::asin(d.y < -1 ? -1 : (d.y > 1 ? 1 : d.y));
    return picture_colour(panorama, 0.5 + longitude / (2 * PI), 0.5 + latitude / PI, true);
}

}  // namespace

std::uint8_t* reflect_panorama(const TgaImage& image, int size) {
    const PictureLookup panorama = make_picture_lookup(image, MAX_WIDTH, MAX_HEIGHT);
    if (panorama.width == 0) return nullptr;
    return make_sphere_map(size, panorama_view, &panorama);
}

// Where the photo goes. A mirror reverses what it shows, and the body's bulge
// squeezes it towards the edges; a photo hung behind the camera would come out
// mirrored, small and bent. So the photo is laid out in the map where the drawn
// teapot shows each texel (the tables below, measured on the viewer's frames):
// a texel is given the photo's colour at the place of the window where the
// camera sees it on the body's front. That is not the ellipsoid's point
// (sphere_map_view): the real body's front is barrel-shaped, and what a texel
// shows there differs from the ellipsoid more than a photo forgives.
//
// Around the photo, where the body turns away, and in every direction the front
// does not show (the back, and what the lid, spout and handle pick up), the
// colour is that of the photo's nearest edge, blurred round the photo so that it
// carries no detail, fading into the mean of all its edges a photo's height away,
// and a shade darker, so that the photo stands out of it as from a frame.
//
// The sphere map's rim, where its texels crowd into a circle, falls on a curve
// across the lower front, where the body's normal points back at the teapot's
// centre. The outermost ring of texels shows on a broken hairline there (about
// 60 pixels of the 800 x 600 window at 512, 54 at 2048); the triangles across
// the curve make OpenGL interpolate through the map's inside, a band about 18
// rows high at any size. Both show the surround just above the photo's top:
// quiet colour, no detail.

#include "photo_environment.h"

#include "picture_lookup.h"
#include "sphere_map.h"

#include <cmath>
#include <cstddef>

namespace {

// Where the drawn body shows the texels, measured on frames of the viewer with
// textures of thin rings, spokes and ramps. Across the front, a texel's angle
// round the map's middle (0 at the bottom of the map, where the front's middle
// looks; positive to the left) goes with the column, the more pixels a degree
// the further down. Down the front, its distance from the rim (in texture
// widths) grows from the body's top to a fold at about the camera's height (row
// 296 of the 800 x 600 window), then falls again to 0 where the lower body turns
// towards the camera: the front above the fold and the front below it show the
// same texels. So the photo takes the band from the body's top down to the fold,
// upright, and the front below shows it again upside down, as a lake shows the
// shore. Both ends of the band lie further from the rim the further the angle
// turns from the middle, and both ripple with the teapot's triangles, across
// which OpenGL interpolates.
struct Point {
    double from, to;
};
// Both ends of the band, every 2 degrees either side of the middle (the mean of
// the two sides): the body's top, and the fold.
const Point TOP_RIM_DISTANCE_AT_DEGREES[] = {
    {0, 0.0113},  {2, 0.0141},  {4, 0.0171},  {6, 0.0205},  {8, 0.0226},  {10, 0.0244}, {12, 0.0247}, {14, 0.0245},
    {16, 0.0232}, {18, 0.0216}, {20, 0.0204}, {22, 0.0188}, {24, 0.0171}, {26, 0.0164}, {28, 0.0176}, {30, 0.0207},
    {32, 0.0226}, {34, 0.0247}, {36, 0.0259}, {38, 0.0255}, {40, 0.0250}, {42, 0.0252}, {44, 0.0265}, {46, 0.0286},
    {48, 0.0313}, {50, 0.0335}, {52, 0.0357}, {54, 0.0405}, {56, 0.0451}};
const Point FOLD_RIM_DISTANCE_AT_DEGREES[] = {
    {0, 0.0293},  {2, 0.0313},  {4, 0.0329},  {6, 0.0335},  {8, 0.0339},  {10, 0.0338}, {12, 0.0331},
    {14, 0.0323}, {16, 0.0346}, {18, 0.0372}, {20, 0.0388}, {22, 0.0396}, {24, 0.0418}, {26, 0.0435},
    {28, 0.0456}, {30, 0.0483}, {32, 0.0528}, {34, 0.0541}, {36, 0.0549}, {38, 0.0551}, {40, 0.0586}};
const Point PIXELS_A_DEGREE_AT_ROW[] = {{210, 1.65}, {240, 2.45}, {270, 3.15}, {300, 3.57}};
constexpr double MIDDLE_COLUMN = 399;
constexpr double TOP_ROW = 207, BOTTOM_ROW = 296;
// The widest the photo goes at the band's top: the front's middle, clear of
// where the body turns away and squeezes it.
constexpr double MAX_HALF_PIXELS = 75;

// Linear between the points of the table, and beyond its ends along its first
// and last pieces.
template <std::size_t N>
double interpolate(const Point (&table)[N], double x) {
    std::size_t i = 1;
    while (i + 1 < N && x > table[i].from) ++i;
    const Point &a = table[i - 1], &b = table[i];
    return a.to + (x - a.from) * (b.to - a.to) / (b.from - a.from);
}

// The surround a shade darker than the edges it comes from, so that the photo
// stands out of it as from a frame.
constexpr double SURROUND_SHADE = 0.6;

// The photo's edge colours in bins of equal angle round its centre.
constexpr int RING = 72;

// Large enough to look up cleanly: on the 800 x 600 window the photo is at most
// about 280 pixels wide.
constexpr int MAX_SIDE = 1024;

struct Photo {
    PictureLookup picture;
    double half_width, half_height;  // its box on the window, in pixels
    double top, bottom;              // the rows of its top and bottom edges
    Vector ring[RING];               // edge colour by angle, blurred
    Vector edge_mean;
};

// The angle round the photo's centre, in bins, of a point (x, y) in the box's
// own measure (the box's half-sides are x and y = 1).
double ring_position(const Photo& photo, double x, double y) {
    const double angle = std::atan2(y * photo.half_height, x * photo.half_width);
    return (angle + PI) / (2 * PI) * RING;
}

Vector ring_colour(const Photo& photo, double position) {
    const double floor = std::floor(position);
    const int first = static_cast<int>(floor) % RING;
    return mix(photo.ring[(first + RING) % RING], photo.ring[(first + 1 + RING) % RING], position - floor);
}

// Each bin the mean of the edge pixels in it, then blurred round the ring (about
// 30 degrees either way), so that the surround follows the edges' colours but
// none of their detail.
void make_ring(Photo& photo) {
    const PictureLookup& picture = photo.picture;
    Vector sums[RING] = {};
    double counts[RING] = {};
    Vector total{0, 0, 0};
    double all = 0;
    const auto add = [&](int x, int y) {
        const double u = (x + 0.5) / picture.width, v = (y + 0.5) / picture.height;
        const Vector colour = picture_colour(picture, u, v, false);
        const int bin = static_cast<int>(ring_position(photo, 2 * u - 1, 2 * v - 1)) % RING;
        sums[bin] = sums[bin] + colour;
        counts[bin] += 1;
        total = total + colour;
        all += 1;
    };
    for (int x = 0; x < picture.width; ++x) add(x, 0), add(x, picture.height - 1);
    for (int y = 1; y + 1 < picture.height; ++y) add(0, y), add(picture.width - 1, y);
    photo.edge_mean = (1.0 / all) * total;
    for (int bin = 0; bin < RING; ++bin) {
        Vector sum{0, 0, 0};
        double weight = 0;
        for (int offset = -RING / 4; offset <= RING / 4; ++offset) {
            const int other = (bin + offset + RING) % RING;
            const double w = std::exp(-0.5 * (offset / 3.0) * (offset / 3.0)) * counts[other];
            sum = sum + w * ((1.0 / (counts[other] > 0 ? counts[other] : 1)) * sums[other]);
            weight += w;
        }
        photo.ring[bin] = weight > 0 ? (1.0 / weight) * sum : photo.edge_mean;
    }
}

Vector photo_view(const MirrorView& view, const void* context) {
    const Photo& photo = *static_cast<const Photo*>(context);
    // Where on the window the texel shows, from its distance from the rim and its
    // angle round the map's middle; and where that is in the photo.
    const Vector& r = view.looked_up;
    const double hz = std::sqrt(clamp01((r.z + 1) / 2));
    const double rim_distance = (1 - std::sqrt(1 - hz * hz)) / 2;
    const double degrees = std::atan2(r.x, -r.y) * 180 / PI;
    const double top = interpolate(TOP_RIM_DISTANCE_AT_DEGREES, std::fabs(degrees));
    const double fold = interpolate(FOLD_RIM_DISTANCE_AT_DEGREES, std::fabs(degrees));
    const double row = TOP_ROW + (rim_distance - top) / (fold - top) * (BOTTOM_ROW - TOP_ROW);
    const double column = MIDDLE_COLUMN - degrees * interpolate(PIXELS_A_DEGREE_AT_ROW, row);
    const double u = 0.5 + (column - MIDDLE_COLUMN) / (2 * photo.half_width);
    const double v = (photo.bottom - row) / (photo.bottom - photo.top);
    if (u >= 0 && u <= 1 && v >= 0 && v <= 1) return picture_colour(photo.picture, u, v, false);
    // Beyond its edges: the nearest edge's colour, fading into the mean of all
    // edges over a photo's height.
    const double cu = clamp01(u), cv = clamp01(v);
    const double away = std::hypot((u - cu) * photo.half_width / photo.half_height, v - cv);
    const double position = ring_position(photo, 2 * cu - 1, 2 * cv - 1);
    return SURROUND_SHADE * mix(ring_colour(photo, position), photo.edge_mean, clamp01(away));
}

}  // namespace

std::uint8_t* reflect_photo(const TgaImage& image, int size) {
    Photo photo{make_picture_lookup(image, MAX_SIDE, MAX_SIDE), 0, 0, TOP_ROW, BOTTOM_ROW, {}, {}};
    if (photo.picture.width == 0) return nullptr;
    // The photo at its own aspect ratio, as high as the band, or less high when it
    // would be wider than the front's middle.
    const double aspect = static_cast<double>(image.width) / image.height;
    photo.half_height = (BOTTOM_ROW - TOP_ROW) / 2;
    photo.half_width = aspect * photo.half_height;
    if (photo.half_width > MAX_HALF_PIXELS) {
        photo.half_width = MAX_HALF_PIXELS;
        photo.half_height = MAX_HALF_PIXELS / aspect;
        photo.top = BOTTOM_ROW - 2 * photo.half_height;
    }
    make_ring(photo);
    return make_sphere_map(size, photo_view, &photo);
}

// Sphere maps for the viewer's scene, made backwards from the texel.
//
// The viewer looks its texture up with GL_SPHERE_MAP in eye space, where the
// teapot's centre is the origin and where OpenGL takes the eye to be; the real
// camera stands 3 units back along +z. So a texel does not stand for a direction
// around the camera but for a point of the teapot's body, and what a sphere map
// should hold there is what a mirror at that point shows the camera. This file
// works that out once, for every sphere map this scene gets: the default
// texture's outdoors (sample_picture.cpp), a photo behind the camera
// (photo_environment.cpp) and a panorama all round (panorama_environment.cpp).

#ifndef TEXTUREN_TOOLS_SPHERE_MAP_H
#define TEXTUREN_TOOLS_SPHERE_MAP_H

#include <cmath>
#include <cstdint>

constexpr double PI = 3.14159265358979323846;

struct Vector {
    double x, y, z;
};

inline Vector operator+(Vector a, Vector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector operator-(Vector a, Vector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector operator*(double k, Vector a) { return {k * a.x, k * a.y, k * a.z}; }
inline double dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector unit(Vector a) { return (1.0 / std::sqrt(dot(a, a))) * a; }
inline double clamp01(double t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
inline Vector mix(Vector a, Vector b, double t) { return a + t * (b - a); }

// Where the camera really is, in the eye space of the sphere map.
const Vector SPHERE_MAP_CAMERA{0.0, 0.0, 3.0};

// What the texel at (s, t) (each 0..1, t = 0 the bottom row) shows: the
// direction OpenGL takes it for, the point of the teapot's body that looks it
// up, the body's normal there, and the unit direction in which a mirror at that
// point shows the camera.
struct MirrorView {
    Vector looked_up;
    Vector point;
    Vector normal;
    Vector direction;
};

MirrorView sphere_map_view(double s, double t);

// The colour, 0..255 a channel, that an environment shows in `view.direction`
// from `view.point`; `context` is the environment's own data.
typedef Vector (*Environment)(const MirrorView& view, const void* context);

// Each texel of a sphere map, `size` x `size`, as the mean of 3 x 3 views
// across it, so that edges in the environment come out smooth, not as stairs.
// Returns a malloc'd buffer of RGB pixels, bottom row first, ready for tga_write
// (which takes it over); null when size is not positive or the buffer cannot be
// allocated.
std::uint8_t* make_sphere_map(int size, Environment environment, const void* context);

#endif

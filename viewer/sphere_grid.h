// A tessellated unit sphere: 21 rows from the north pole (y = 1) to the south
// pole (y = -1), 21 columns round the vertical axis, the last on top of the first.
//
// The tables are filled once at start-up and kept for the life of the process.
// Each is indexed [row][column].

#ifndef TEXTUREN_VIEWER_SPHERE_GRID_H
#define TEXTUREN_VIEWER_SPHERE_GRID_H

constexpr int SPHERE_GRID_SIZE = 21;

// 4 atan(1), set during static initialisation, before main runs.
extern double pi;

extern double grid_x[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];  // the points
extern double grid_y[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];
extern double grid_z[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];
extern double grid_nx[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];  // unit normals
extern double grid_ny[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];
extern double grid_nz[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];
extern double grid_x2[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];  // 2 x, 2 z: a sphere stretched
extern double grid_z2[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];  // to twice its width

// Fills the eight tables.
void build_sphere_grid();

#endif

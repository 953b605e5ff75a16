#include "sphere_grid.h"

#include <cmath>

double pi = 4.0 * std::atan(1.0);

double grid_x[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];
double grid_y[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];
double grid_z[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];
double grid_nx[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];
double grid_ny[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];
double grid_nz[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];
double grid_x2[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];
double grid_z2[SPHERE_GRID_SIZE][SPHERE_GRID_SIZE];

void build_sphere_grid() {
    for (int i = 0; i < SPHERE_GRID_SIZE; ++i) {
        // Rows step down by 0.1, so row 10 is the equator and row 20 the south pole.
        const double y = 1.0 - 0.1 * i;
        const double r = std::sqrt(1.0 - y * y);
        for (int j = 0; j < SPHERE_GRID_SIZE; ++j) {
            // 20 steps make the full turn, so column 20 closes the seam on column 0.
            const double a = j * ((pi + pi) / 20);
            const double x = std::cos(a) * r;
            const double z = std::sin(a) * r;
            grid_x[i][j] = x;
            grid_y[i][j] = y;
            grid_z[i][j] = z;
            const double len = std::sqrt(x * x + y * y + z * z);
            grid_nx[i][j] = x / len;
            grid_ny[i][j] = y / len;
            grid_nz[i][j] = z / len;
            grid_x2[i][j] = x + x;
            grid_z2[i][j] = z + z;
        }
    }
}

// The sphere grid tables, filled without a window.

#include "sphere_grid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fills the global sphere tables once for the suite, then only reads them, so the tests can run in
// any order. They check the rows' heights, the way round the columns, and the normals and doubled
// tables against the points themselves.
constexpr int LAST = SPHERE_GRID_SIZE - 1;
// Allows for rounding in sines, cosines and roots; values that must come out exact are compared
// with EXPECT_EQ.
constexpr double CLOSE = 1e-12;

class SphereGrid : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_sphere_grid(); }
};

TEST_F(SphereGrid, PiIsSetBeforeMain) { EXPECT_DOUBLE_EQ(pi, 3.14159265358979323846); }

TEST_F(SphereGrid, RowsRunFromPoleToPoleThroughTheEquator) {
    for (int j = 0; j < SPHERE_GRID_SIZE; ++j) {
        EXPECT_EQ(grid_y[0][j], 1.0) << j;
        EXPECT_EQ(grid_y[10][j], 0.0) << j;
        EXPECT_EQ(grid_y[LAST][j], -1.0) << j;
        // At a pole the circle's radius is the root of 1 - 1 = 0, so every column meets in one
        // point.
        for (int pole : {0, LAST}) {
            EXPECT_EQ(grid_x[pole][j], 0.0) << pole << ", " << j;
            EXPECT_EQ(grid_z[pole][j], 0.0) << pole << ", " << j;
        }
        // On the equator the points lie on the unit circle.
        EXPECT_NEAR(std::hypot(grid_x[10][j], grid_z[10][j]), 1.0, CLOSE) << j;
    }
}

TEST_F(SphereGrid, ColumnsGoRoundOnceSoTheLastClosesTheSeam) {
    // Row 5 is at y = 0.5; column 5 a quarter turn round, on the z axis.
    EXPECT_NEAR(grid_x[5][5], 0.0, CLOSE);
    // At y = 0.5 the circle's radius is the root of 1 - 0.25, about 0.866.
    EXPECT_NEAR(grid_z[5][5], std::sqrt(0.75), CLOSE);
    EXPECT_NEAR(grid_x[5][10], -std::sqrt(0.75), CLOSE);
    for (int i = 0; i < SPHERE_GRID_SIZE; ++i) {
        EXPECT_NEAR(grid_x[i][LAST], grid_x[i][0], CLOSE) << i;
        EXPECT_NEAR(grid_z[i][LAST], grid_z[i][0], CLOSE) << i;
        EXPECT_EQ(grid_y[i][LAST], grid_y[i][0]) << i;
    }
}

TEST_F(SphereGrid, NormalsAreTheUnitPointsAndTheWideTablesDouble) {
    for (int i = 0; i < SPHERE_GRID_SIZE; ++i) {
        for (int j = 0; j < SPHERE_GRID_SIZE; ++j) {
            const double x = grid_x[i][j], y = grid_y[i][j], z = grid_z[i][j];
            EXPECT_NEAR(x * x + y * y + z * z, 1.0, CLOSE) << i << ", " << j;
            EXPECT_NEAR(grid_nx[i][j], x, CLOSE) << i << ", " << j;
            EXPECT_NEAR(grid_ny[i][j], y, CLOSE) << i << ", " << j;
            EXPECT_NEAR(grid_nz[i][j], z, CLOSE) << i << ", " << j;
            // Doubling a binary floating-point number loses nothing, so this needs no tolerance.
            EXPECT_EQ(grid_x2[i][j], 2 * x) << i << ", " << j;
            EXPECT_EQ(grid_z2[i][j], 2 * z) << i << ", " << j;
        }
    }
}

}  // namespace

// The window callbacks and the texture upload in a real OpenGL context: a GLUT
// window (under Xvfb in the test scripts), the callbacks called directly, and
// the matrices and texture read back from OpenGL.

#include "callbacks.h"
#include "gl_test_window.h"
#include "texture.h"
#include "tga_fixture.h"

#include <GL/glut.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Column-major, as OpenGL keeps them.
using Matrix = std::array<double, 16>;

constexpr double PI = 3.14159265358979323846;

// The ones sit at elements 0, 5, 10 and 15, so this initialiser reads the same by rows or by
// columns. The other matrices below do not, and each group of four in them is a column.
Matrix identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Gives a times b, so applied to a point b acts first and a second. Tests that check the order of
// turns depend on this: the later turn is the left argument.
Matrix product(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k) out[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
    return out;
}

// Turns by `degrees` counter-clockwise, looking down the axis towards the origin.
Matrix turn_about_x(double degrees) {
    const double c = std::cos(degrees * PI / 180), s = std::sin(degrees * PI / 180);
    // The second group is where +y goes: (0, c, s), towards +z for a positive angle. The front of
    // the object (+z) therefore moves down, which is why the down arrow is expected to match +2
    // degrees.
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

Matrix turn_about_y(double degrees) {
    const double c = std::cos(degrees * PI / 180), s = std::sin(degrees * PI / 180);
    // Here +z goes to (s, 0, c), so a positive angle carries the front of the object to the right.
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

// gluPerspective's matrix followed by the camera's step back of 3 units.
Matrix perspective_from_3_units(double aspect) {
    // The 30 is half of a 60 degree vertical field of view, giving f of about 1.732. For an aspect
    // of 4/3 the first element becomes about 1.299.
    const double f = 1 / std::tan(30 * PI / 180), near = 1, far = 103;
    const Matrix perspective = {
        f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1, 0, 0, 2 * far * near / (near - far), 0};
    Matrix back = identity();
    // Element 14 is column 3, row 2: the z translation. It is multiplied into the projection, so
    // the modelview holds nothing but the orientation.
    back[14] = -3;
    return product(perspective, back);
}

// Widening float to double is exact, so two readings of an untouched matrix compare equal with
// EXPECT_EQ. Computed expectations need near() and a tolerance instead.
Matrix read_matrix(GLenum which) {
    GLfloat values[16];
    glGetFloatv(which, values);
    Matrix out;
    for (int i = 0; i < 16; ++i) out[i] = values[i];
    return out;
}

::testing::AssertionResult near(const Matrix& actual, const Matrix& expected, double tolerance) {
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(actual[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure() << "element " << i << " (column " << i / 4 << ", row " << i % 4
                                                 << ") is " << actual[i] << ", expected " << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Single-precision matrices from glRotatef: a few units in the last place.
constexpr double ONE_TURN = 1e-6;

class Callbacks : public ::testing::Test {
protected:
    // Runs once for the suite, so the tests share one window and one context. OpenGL state set by
    // one test is still there in the next, and SetUp resets the matrices for that reason.
    static void SetUpTestSuite() { open_gl_test_window("callback test", 80, 60); }

    // As GLUT leaves things before the first key: the window fitted, the
    // projection matrix selected, the teapot not yet turned.
    void SetUp() override {
        // The modelview has to be selected explicitly, because on_reshape leaves the projection
        // selected. Calling on_reshape last gives each test that same starting state.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        on_reshape(80, 60);
    }

    // The 17 and 23 fill the pointer position that GLUT passes along with a special key; no
    // expectation here depends on them.
    static void press(int key, int times = 1) {
        for (int i = 0; i < times; ++i) on_special_key(key, 17, 23);
    }
};

TEST_F(Callbacks, ReshapeFitsViewportAndPerspectiveAndKeepsTheProjectionSelected) {
    struct Case {
        int width, height;
        double aspect;
    };
    // A height of 0 cannot be divided by, so both cases with it expect an aspect of 1, whatever
    // the width. The viewport must still report the size as given.
    for (const Case& c : {Case{800, 600, 4.0 / 3.0}, Case{300, 900, 1.0 / 3.0}, Case{800, 0, 1.0}, Case{0, 0, 1.0}}) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        on_reshape(c.width, c.height);
        GLint viewport[4], mode;
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(viewport[0], 0);
        EXPECT_EQ(viewport[1], 0);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.height);
        EXPECT_EQ(mode, GL_PROJECTION);
        EXPECT_TRUE(near(read_matrix(GL_PROJECTION_MATRIX), perspective_from_3_units(c.aspect), 1e-5));
        EXPECT_EQ(read_matrix(GL_MODELVIEW_MATRIX), identity());
    }
}

TEST_F(Callbacks, EachArrowTurnsTwoDegreesAboutAScreenAxis) {
    struct Case {
        int key;
        Matrix turn;
    };
    const Matrix projection = read_matrix(GL_PROJECTION_MATRIX);
    for (const Case& c : {Case{GLUT_KEY_LEFT, turn_about_y(-2)}, Case{GLUT_KEY_UP, turn_about_x(-2)},
                          Case{GLUT_KEY_RIGHT, turn_about_y(2)}, Case{GLUT_KEY_DOWN, turn_about_x(2)}}) {
        SCOPED_TRACE(c.key);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Were the modelview left selected here, a callback that forgot to select it would pass
        // unnoticed.
        glMatrixMode(GL_PROJECTION);  // the callback must select the modelview itself
        press(c.key);
        EXPECT_TRUE(near(read_matrix(GL_MODELVIEW_MATRIX), c.turn, ONE_TURN));
        EXPECT_EQ(read_matrix(GL_PROJECTION_MATRIX), projection);
    }
}

TEST_F(Callbacks, RightThenLeftRestoresTheOrientation) {
    // Starting from a tilted orientation means that a key which merely reset the matrix to the
    // identity would fail.
    press(GLUT_KEY_DOWN);
    const Matrix before = read_matrix(GL_MODELVIEW_MATRIX);
    press(GLUT_KEY_RIGHT);
    press(GLUT_KEY_LEFT);
    EXPECT_TRUE(near(read_matrix(GL_MODELVIEW_MATRIX), before, ONE_TURN));
}

TEST_F(Callbacks, NinetyRightsMakeAHalfTurnAndOneHundredEightyAFullOne) {
    press(GLUT_KEY_RIGHT, 90);
    // Rounding of 90 single-precision products.
    EXPECT_TRUE(near(read_matrix(GL_MODELVIEW_MATRIX), turn_about_y(180), 1e-4));
    press(GLUT_KEY_RIGHT, 90);
    EXPECT_TRUE(near(read_matrix(GL_MODELVIEW_MATRIX), identity(), 1e-4));
}

TEST_F(Callbacks, TurnsGoOnTheLeftSoTheyFollowTheScreen) {
    press(GLUT_KEY_UP);
    press(GLUT_KEY_RIGHT);
    const Matrix up_then_right = read_matrix(GL_MODELVIEW_MATRIX);
    EXPECT_TRUE(near(up_then_right, product(turn_about_y(2), turn_about_x(-2)), ONE_TURN));

    // The second order must also start from the identity, since its expected matrix holds just the
    // two turns.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    press(GLUT_KEY_RIGHT);
    press(GLUT_KEY_UP);
    const Matrix right_then_up = read_matrix(GL_MODELVIEW_MATRIX);
    EXPECT_TRUE(near(right_then_up, product(turn_about_x(-2), turn_about_y(2)), ONE_TURN));
    // The two orders differ by far more than rounding (about 0.0012 here).
    EXPECT_FALSE(near(up_then_right, right_then_up, 1e-4));
}

TEST_F(Callbacks, OtherSpecialKeysChangeNothing) {
    press(GLUT_KEY_UP);
    press(GLUT_KEY_RIGHT);
    const Matrix modelview = read_matrix(GL_MODELVIEW_MATRIX);
    const Matrix projection = read_matrix(GL_PROJECTION_MATRIX);
    // The function keys, the keys of the editing block, and codes beside the arrows'.
    for (int key : {GLUT_KEY_F1, GLUT_KEY_F12, GLUT_KEY_PAGE_UP, GLUT_KEY_HOME, GLUT_KEY_INSERT, 99, 104}) {
        press(key);
        EXPECT_EQ(read_matrix(GL_MODELVIEW_MATRIX), modelview) << key;
        EXPECT_EQ(read_matrix(GL_PROJECTION_MATRIX), projection) << key;
    }
}

TEST_F(Callbacks, DisplayPlacesTheLightInEyeSpaceAndKeepsTheOrientation) {
    // Twenty presses make 40 degrees and thirty make 60. OpenGL transforms a light's position by
    // the modelview current when it is set, so a light placed under this orientation would read
    // back at a different position.
    press(GLUT_KEY_DOWN, 20);
    press(GLUT_KEY_LEFT, 30);
    const Matrix modelview = read_matrix(GL_MODELVIEW_MATRIX);
    const Matrix projection = read_matrix(GL_PROJECTION_MATRIX);
    on_display();
    EXPECT_EQ(read_matrix(GL_MODELVIEW_MATRIX), modelview);
    EXPECT_EQ(read_matrix(GL_PROJECTION_MATRIX), projection);
    GLfloat light[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, light);  // stored in eye coordinates
    EXPECT_EQ(light[0], -1.5f);
    EXPECT_EQ(light[1], 0.8f);
    EXPECT_EQ(light[2], 3.9f);
    EXPECT_EQ(light[3], 1.0f);
    for (GLenum coordinate : {GL_S, GL_T}) {
        GLint mode;
        glGetTexGeniv(coordinate, GL_TEXTURE_GEN_MODE, &mode);
        EXPECT_EQ(mode, GL_SPHERE_MAP) << coordinate;
    }
}

// Pixels that end where an unreadable page begins: reading one byte past them
// crashes the test.
class GuardedPixels {
public:
    explicit GuardedPixels(const Bytes& pixels) {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void* memory = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return;
        base_ = static_cast<std::uint8_t*>(memory);
        mprotect(base_ + page_, page_, PROT_NONE);
        // The pixels are pushed against the end of the first page: with 4096-byte pages, 12 bytes
        // start at offset 4084. They must fit in one page, or the start would fall before the
        // mapping.
        data_ = base_ + page_ - pixels.size();
        std::memcpy(data_, pixels.data(), pixels.size());
    }
    ~GuardedPixels() {
        // The base stays null when the mapping failed, and data() is then null too, which the
        // tests assert against before use.
        if (base_) munmap(base_, 2 * page_);
    }
    // A copy would unmap the same two pages a second time.
    GuardedPixels(const GuardedPixels&) = delete;
    GuardedPixels& operator=(const GuardedPixels&) = delete;
    std::uint8_t* data() const { return data_; }

private:
    std::size_t page_ = 0;
    std::uint8_t* base_ = nullptr;
    std::uint8_t* data_ = nullptr;
};

Bytes read_texture_level(int level, GLenum format, int components) {
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    Bytes texels(static_cast<std::size_t>(width * height * components));
    // The buffer has no room for row padding. With the default alignment of 4, two rows of 6 bytes
    // would take 8 + 6 = 14 bytes instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

TEST_F(Callbacks, TextureIsUploadedAtItsOwnSizeAndFormatWithoutReadingPastIt) {
    struct Case {
        int bits;
        GLenum format;
    };
    // 2 x 2 pixels: rows of 2, 6 and 8 bytes, only the last a multiple of 4.
    for (const Case& c : {Case{8, GL_LUMINANCE}, Case{24, GL_RGB}, Case{32, GL_RGBA}}) {
        SCOPED_TRACE(c.bits);
        const int components = c.bits / 8;
        Bytes pixels;
        // The values wrap past 255 (i = 13 gives 270, stored as 14) but all 16 stay distinct, so a
        // swapped channel, pixel or row shows up.
        for (int i = 0; i < 4 * components; ++i) pixels.push_back(static_cast<std::uint8_t>(10 + 20 * i));
        GuardedPixels guarded(pixels);
        ASSERT_NE(guarded.data(), nullptr);
        TgaImage image{TGA_OK,
                       c.bits == 8 ? std::uint8_t{3} : std::uint8_t{2},
                       static_cast<std::uint8_t>(c.bits),
                       2,
                       2,
                       guarded.data(),
                       {}};
        ASSERT_EQ(texture_components(&image), components);
        upload_texture(&image);
        EXPECT_EQ(read_texture_level(0, c.format, components), pixels);
        GLint internal_format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal_format);
        // Legacy OpenGL accepts a plain component count of 1 to 4 as the internal format and
        // reports it back as requested.
        EXPECT_EQ(internal_format, components);
    }
}

TEST_F(Callbacks, TextureOfAnOddSizeIsScaledFromItsOwnPixelsOnly) {
    // The 5 x 7 "F": GLU scales it to a power of two, reading every pixel once.
    const Bytes pixels = f_picture(3);
    GuardedPixels guarded(pixels);
    ASSERT_NE(guarded.data(), nullptr);
    TgaImage image{TGA_OK, 2, 24, F_WIDTH, F_HEIGHT, guarded.data(), {}};
    upload_texture(&image);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    // GLU picks a nearby power of two for each side separately: 5 goes down to 4, while 7 goes up
    // to 8.
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 8);
    // The bottom row of the F is ink at the left, background at the right.
    const Bytes texels = read_texture_level(0, GL_RGB, 3);
    // Row 0 of a texture is the bottom one. Index 0 is the red of its first texel and 3 * 3 the
    // red of its fourth and last. Each texel spans 1.25 source pixels across, so the bounds leave
    // room for blending.
    EXPECT_GT(texels[0], 150);
    EXPECT_LT(texels[3 * 3], 100);
}

}  // namespace

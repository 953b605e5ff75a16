// Screenshots in a real OpenGL context: a GLUT window (under Xvfb in the test
// scripts), a frame of known pixels, and the bytes of the file it becomes.

#include "gl_test_window.h"
#include "texturen/tga.h"
#include "tga_fixture.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class Screenshot : public ::testing::Test {
protected:
    std::string prefix = scratch_dir() + "/shot";

    static void SetUpTestSuite() { open_gl_test_window("screenshot test", 64, 48); }

    void SetUp() override {
        snapshot_counter = 0;
        // Cleared to (51, 102, 153); red at (1, 0), green at (0, 1), white at (4, 2).
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        paint(1, 0, 1.0f, 0.0f, 0.0f);
        paint(0, 1, 0.0f, 1.0f, 0.0f);
        paint(4, 2, 1.0f, 1.0f, 1.0f);
        glDisable(GL_SCISSOR_TEST);
        glFinish();
    }

    static void paint(int x, int y, float r, float g, float b) {
        glScissor(x, y, 1, 1);
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST_F(Screenshot, TwoByTwoIsA34ByteFileBottomRowFirst) {
    ASSERT_EQ(tga_screenshot(prefix.c_str(), 0, 0, 2, 2), TGA_OK);
    TgaHeader expected_header;
    expected_header.width = 2;
    expected_header.height = 2;
    expected_header.bits = 32;
    // B, G, R, A per pixel; no alpha channel in the window, so alpha reads 255.
    const Bytes expected = tga_bytes(expected_header, {
                                                          153, 102, 51, 255, 0, 0, 255, 255,  // bottom row: clear, red
                                                          0, 255, 0, 255, 153, 102, 51, 255,  // next row: green, clear
                                                      });
    const Bytes file = read_file(prefix + "0.tga");
    EXPECT_EQ(file.size(), 34u);
    EXPECT_EQ(file, expected);
}

// The 3 x 2 rectangle at (3, 1), as the reader gives it back: clear all round but
// for the white pixel at (4, 2).
void expect_offset_rectangle(const std::string& path) {
    TgaImage* image = tga_load(path.c_str());
    ASSERT_EQ(image->status, TGA_OK);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    const Bytes clear = {51, 102, 153, 255}, white = {255, 255, 255, 255};
    Bytes expected;
    for (const Bytes* pixel : {&clear, &clear, &clear, &clear, &white, &clear})
        expected.insert(expected.end(), pixel->begin(), pixel->end());
    EXPECT_EQ(Bytes(image->pixels, image->pixels + 24), expected);
    tga_free(image);
}

TEST_F(Screenshot, OffsetRectangleLoadsBackThroughTheReader) {
    ASSERT_EQ(tga_screenshot(prefix.c_str(), 3, 1, 3, 2), TGA_OK);
    expect_offset_rectangle(prefix + "0.tga");
}

// A program may have set the pack state for reads of its own; the screenshot's
// buffer has no room for the gaps and offsets that state would ask for.
TEST_F(Screenshot, IgnoresThePackStateInForceAndRestoresIt) {
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_PACK_ROW_LENGTH, 40);
    glPixelStorei(GL_PACK_SKIP_ROWS, 3);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 2);
    ASSERT_EQ(tga_screenshot(prefix.c_str(), 3, 1, 3, 2), TGA_OK);
    GLint alignment = 0, row_length = 0, skip_rows = 0, skip_pixels = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &row_length);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &skip_rows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &skip_pixels);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(row_length, 40);
    EXPECT_EQ(skip_rows, 3);
    EXPECT_EQ(skip_pixels, 2);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    expect_offset_rectangle(prefix + "0.tga");
}

TEST_F(Screenshot, RefusedSizesWriteNothingAndKeepTheNumber) {
    EXPECT_EQ(tga_screenshot(prefix.c_str(), 0, 0, -1, 2), TGA_ERR_TYPE);
    EXPECT_EQ(tga_screenshot(prefix.c_str(), 0, 0, 2, -1), TGA_ERR_TYPE);
    EXPECT_EQ(tga_screenshot(prefix.c_str(), 0, 0, 32768, 1), TGA_ERR_TYPE);
    EXPECT_EQ(snapshot_counter, 0);
    EXPECT_EQ(tga_screenshot(prefix.c_str(), 0, 0, 0, 0), TGA_OK);
    EXPECT_EQ(read_file(prefix + "0.tga").size(), 18u);
    EXPECT_EQ(snapshot_counter, 1);
}

}  // namespace

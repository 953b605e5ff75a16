// The version a program compiles against and the one it runs with: the header's
// macros agree with each other, with the project's version, and with tga_version.

#include "texturen/tga.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, HeaderMacrosAgreeWithTheLibrary) {
    EXPECT_EQ(tga_version(), TEXTUREN_VERSION_NUMBER);
    EXPECT_EQ(TEXTUREN_VERSION_NUMBER,
              TEXTUREN_VERSION_MAJOR * 10000 + TEXTUREN_VERSION_MINOR * 100 + TEXTUREN_VERSION_PATCH);
    EXPECT_EQ(std::string(TEXTUREN_VERSION_STRING), std::to_string(TEXTUREN_VERSION_MAJOR) + "." +
                                                        std::to_string(TEXTUREN_VERSION_MINOR) + "." +
                                                        std::to_string(TEXTUREN_VERSION_PATCH));
    EXPECT_EQ(std::string(TEXTUREN_VERSION_STRING), PROJECT_VERSION);
}

#if TEXTUREN_VERSION_NUMBER < 20200
#error "a comparison in #if sees the version"
#endif

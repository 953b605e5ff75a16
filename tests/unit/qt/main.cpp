// The Qt plugin's tests run under a QCoreApplication, as a program without a
// window reads pictures; the build's plugin is on QT_PLUGIN_PATH (set by ctest),
// and the stock TGA plugins stay where Qt installed them.

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

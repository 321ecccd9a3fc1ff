#include <gtest/gtest.h>

#include <QApplication>

// The window tests run on Qt's offscreen platform: the real widgets and event dispatch,
// with no display needed. One application serves every test, as in the program.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// GoogleTest main with a QApplication, for the widget tests of the break screens.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Offscreen, never a display; the overlay test adds its virtual screens here.
    qputenv("QT_QPA_PLATFORM", WF_TEST_QPA);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The one GoogleTest main of every test binary (registered by wf_test()).
// GUI tests get a QApplication; the others no application object, so a test
// can make its own QCoreApplication when it needs an event loop.
#include <gtest/gtest.h>

#include <cstdio>

#ifdef WF_TEST_GUI
#include <QApplication>
#endif
#include <QByteArray>
#include <QtGlobal>

int main(int argc, char **argv) {
#ifdef WF_TEST_QPA
    // Headless (with the test's screen configuration, if any), however the binary is started.
    qputenv("QT_QPA_PLATFORM", WF_TEST_QPA);
#endif
#ifdef WF_TEST_XVFB
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: run through tests/support/run_under_xvfb.sh\n");
        return 1;
    }
#endif
    ::testing::InitGoogleTest(&argc, argv);
#ifdef WF_TEST_GUI
    QApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}

// The entry of the GUI test program: one application object for every test, on Qt's offscreen
// platform unless the caller chose another (a developer may watch the tests under a display).

#include "shell/ui/program_application.h"

#include <QByteArray>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// Qt's font and platform caches live until the process ends and would be reported as leaks of
// every test, so the leak checker is off in this program however it is started (CTest, by hand
// or one test at a time); an ASAN_OPTIONS of the caller still wins.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    }
    testing::InitGoogleMock(&argc, argv);
    // The program's own application object: an exception that escapes a window's handler is
    // shown as the program shows it (a box through the message box service), not an abort.
    ds::TProgramApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

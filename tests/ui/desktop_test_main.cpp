// main() of the tests that need a desktop as a user has one: an X server and
// a window manager of their own, started before the QApplication that shows
// its windows there, in the German number format the program is made for.

#include "tests/testkit/testkit.h"

#include "tests/ui/qt_warnings.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    std::unique_ptr<testkit::VirtualDesktop> desktop;
    if (GTEST_FLAG_GET(list_tests)) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);  // only naming the tests
    } else {
        desktop = std::make_unique<testkit::VirtualDesktop>();
        if (!desktop->running())
            return 1;
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    QApplication app(argc, argv);
    testkit::failOnThreadWarnings();
    return testkit::withThreadWarnings(RUN_ALL_TESTS());
}

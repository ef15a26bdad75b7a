// main() of the tests that build real widgets: a QApplication on Qt's
// offscreen platform (unless a display platform is asked for), in the German
// number format the program is made for, then GoogleTest.

#include "tests/ui/qt_warnings.h"

#include <QApplication>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    testkit::failOnThreadWarnings();
    return testkit::withThreadWarnings(RUN_ALL_TESTS());
}

#pragma once
// Qt's warnings that an object was used or freed on a thread that does not
// own it, or that a connection could not be made, fail the test that caused
// them: each of them is a fault of the program, never noise.

#include <QtGlobal>
#include <QString>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

namespace testkit {

inline std::atomic<int> threadWarnings{0};

inline bool isThreadOrConnectionWarning(const QString& message)
{
    for (const char* sign : {"another thread", "different thread", "QObject::connect", "QBasicTimer"})
        if (message.contains(QLatin1String(sign)))
            return true;
    return false;
}

inline void failOnThreadWarnings()
{
    static QtMessageHandler qtDefault = nullptr;
    qtDefault = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (isThreadOrConnectionWarning(message)) {
            ++threadWarnings;
            // Outside a test (at the program's end) only the count tells.
            if (testing::UnitTest::GetInstance()->current_test_info())
                ADD_FAILURE() << "Qt: " << message.toStdString();
        }
        if (qtDefault)
            qtDefault(type, context, message);
    });
}

// main()'s result: a failed run also when a warning came outside any test.
inline int withThreadWarnings(int testsResult)
{
    if (threadWarnings > 0) {
        std::fprintf(stderr, "%d Qt warning(s) about threads or connections\n", threadWarnings.load());
        return testsResult != 0 ? testsResult : 1;
    }
    return testsResult;
}

}  // namespace testkit

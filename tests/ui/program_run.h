#pragma once
// The program itself as a script runs it: no display, the real pcscd with the
// virtual reader and the simulated card, a data folder of its own.

#include "tests/testkit/testkit.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace testprogram {

struct Outcome {
    int exitCode = -1;
    QByteArray out, err;
};

inline QStringList crlfLines(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).split("\r\n");
}

// Written as a user would: the program itself would write a blank line
// before every section, so any rewrite shows.
constexpr const char* kSettings = "[FORM]\r\ndm = 0\r\n[Names]\r\n2800000004711023001 = Kiosk am Markt\r\n";

class ProgramRun : public testing::Test {
public:
    void SetUp() override
    {
        ASSERT_NE(testkit::Harness::get().port, 0);
        std::ofstream(dir.file("zvm.ini"), std::ios::binary) << kSettings;
        env = QProcessEnvironment::systemEnvironment();
        env.insert("ZENTAVO_HOME", QString::fromStdString(dir.path()) + "/");
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path()));
        env.insert("LC_ALL", "de_DE.UTF-8");
        // No display of any kind: the program must get along without one.
        for (const char* var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(var);
    }

    Outcome zentavo(const QStringList& args, int timeoutMs = 60000)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(ZENTAVO_PROGRAM, args);
        Outcome r;
        if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "zentavo did not end normally: " << p.readAllStandardError().toStdString();
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    QString file(const char* name) const { return QString::fromStdString(dir.file(name)); }
    QString file(const std::string& name) const { return QString::fromStdString(dir.file(name)); }

    testkit::TempDir dir;
    QProcessEnvironment env;
};

}  // namespace testprogram

#pragma once
// Acting on modal windows from inside their own event loop, and stand-ins for
// the desktop's URL opener.

#include "tests/testkit/testkit.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace modal {

// Polls until ready() holds, then runs act() once, from whatever (modal)
// event loop is running. If ready() never holds, the test fails and every
// modal dialog is closed, so the test ends instead of hanging.
inline void whenReady(std::function<bool()> ready, std::function<void()> act, int limitMs = 10000)
{
    auto* timer = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, ready, act, limitMs] {
        if (ready()) {
            timer->stop();
            act();
        } else if (clock->elapsed() > limitMs) {
            timer->stop();
            ADD_FAILURE() << "the awaited window did not appear";
            while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        } else {
            return;
        }
        delete clock;
        timer->deleteLater();
    });
    timer->start();
}

// Calls seen(widget) for every showing of a visible top-level widget of type
// W while it lives, then closes it with close(widget). For the windows a test
// expects not to appear, or to appear a known number of times.
template <typename W>
class Watch {
public:
    Watch(std::function<void(W*)> seen, std::function<void(W*)> close)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, seen, close] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<W*>(widget);
                if (!window || !window->isVisible() || busy_)
                    continue;
                busy_ = true;
                ++count_;
                seen(window);
                close(window);
                busy_ = false;
            }
        });
        timer_.start();
    }
    int count() const { return count_; }

private:
    QTimer timer_;
    int count_ = 0;
    bool busy_ = false;
};

}  // namespace modal

#pragma once

// What the window's benchmarks share: a command found by its menu text, and the longest wait
// between the ticks of a 10 ms timer on the interface thread, the pause a user would have felt.

#include "main_window.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tav::bench {

// The window's command whose text (without its access key mark) is `text`; the benchmark stops
// when there is none.
inline QAction& Command(gui::MainWindow& window, const QString& text) {
    for (QAction* a : window.findChildren<QAction*>())
        if (QString(a->text()).remove('&') == text)
            return *a;
    std::fprintf(stderr, "no command named %s\n", text.toUtf8().constData());
    std::exit(1);
}

// Watches the interface thread from start() on: the longest wait between two ticks of a 10 ms
// timer, while the event loop runs.
class StallWatch {
public:
    StallWatch() {
        ticks_.setInterval(10);
        QObject::connect(&ticks_, &QTimer::timeout,
                         [this] { longestMs_ = std::max(longestMs_, sinceTick_.restart()); });
    }
    void start() {
        sinceTick_.start();
        ticks_.start();
    }
    [[nodiscard]] long long longestWaitMs() const { return static_cast<long long>(longestMs_); }

private:
    QTimer ticks_;
    QElapsedTimer sinceTick_;
    qint64 longestMs_ = 0;
};

} // namespace tav::bench

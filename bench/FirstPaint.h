#pragma once

// The child side of the start-up benchmarks: the window, up to its first
// paint and no further.

#include "Application.h"
#include "Main.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <functional>
#include <utility>

namespace bench {

// Starts the window, with the program's own set-up or as the same widgets
// alone, calls `painted` at its first paint event and then quits; returns
// the event loop's exit code.
inline int RunToFirstPaint(int argc, char** argv, bool withSetUp, std::function<void()> painted) {
    class Watcher : public QObject {
    public:
        explicit Watcher(std::function<void()> painted) : painted_(std::move(painted)) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && painted_) {
                std::exchange(painted_, nullptr)();
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }
            return QObject::eventFilter(watched, event);
        }

    private:
        std::function<void()> painted_;
    };

    QApplication application(argc, argv);
    if (withSetUp)
        SetUpApplication(application);
    TForm1 form;
    Form1 = &form;
    Watcher watcher(std::move(painted));
    form.installEventFilter(&watcher);
    form.show();
    const int code = QApplication::exec();
    Form1 = nullptr;
    return code;
}

} // namespace bench

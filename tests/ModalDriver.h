#pragma once

// Drives the real modal dialogs and boxes of a test: each waiter polls for the
// next modal widget of its type and acts on it once it is up.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>

namespace fixtures {

// Runs `action` on the next visible active modal widget of type T, polling
// every few milliseconds for at most 10 seconds. Returns a flag that turns
// true once the action has run.
template <typename T> std::shared_ptr<bool> WhenModal(std::function<void(T*)> action) {
    auto done = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [=]() {
        T* widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (widget && widget->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(widget);
            *done = true;
        } else if (clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(5);
    return done;
}

// Dismisses the next message box with OK, keeping its text.
inline std::shared_ptr<bool> DismissBox(QString* text = nullptr,
                                        std::function<void()> whileUp = nullptr) {
    return WhenModal<QMessageBox>([=](QMessageBox* box) {
        if (text)
            *text = box->text();
        if (whileUp)
            whileUp();
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace fixtures

#pragma once

// Drives the real modal dialogs and boxes of a test: each waiter polls for the
// next modal widget of its type and acts on it once it is up.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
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

// Types `path` into the next file dialog's name field and confirms it, as a
// user would, or cancels the dialog when `path` is empty. The dialog is made
// the active window first, as a window manager would make it: without the
// focus in its name field, Qt's dialog lets a selection it restores replace
// the typed name.
inline std::shared_ptr<bool> AnswerDialog(const QString& path) {
    return WhenModal<QFileDialog>([path](QFileDialog* dialog) {
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        if (path.isEmpty()) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        QApplication::setActiveWindow(dialog);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        name->setFocus();
        name->setText(path);
        buttons->button(QDialogButtonBox::Open)->click();
    });
}

// Dismisses the next message box with OK, keeping its text.
inline std::shared_ptr<bool> DismissBox(QString* text = nullptr) {
    return WhenModal<QMessageBox>([text](QMessageBox* box) {
        if (text)
            *text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace fixtures

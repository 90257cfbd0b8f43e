#include "Boxes.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

void Show(QWidget* parent, QMessageBox::Icon icon, const mz::Refusal& refusal) {
    QMessageBox box(icon, QCoreApplication::applicationName(),
                    QString::fromStdString(refusal.message), QMessageBox::Ok, parent);
    // Paths may hold "<" or "&": show them, never interpret them.
    box.setTextFormat(Qt::PlainText);
    if (!refusal.reason.empty())
        box.setInformativeText("Причина: " + QString::fromStdString(refusal.reason));
    box.exec();
}

} // namespace

void ShowModalMessage(QWidget* parent, const mz::Refusal& refusal) {
    Show(parent, QMessageBox::NoIcon, refusal);
}

void ShowErrorReport(QWidget* parent, const mz::Refusal& refusal) {
    Show(parent, QMessageBox::Critical, refusal);
}

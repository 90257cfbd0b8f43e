#include "Boxes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>

namespace {

// Returns whether the check box, if there is one, was ticked.
bool Show(QWidget* parent, QMessageBox::Icon icon, const mz::Refusal& refusal,
          const char* checkBoxText = nullptr) {
    QMessageBox box(icon, QCoreApplication::applicationName(),
                    QString::fromStdString(refusal.message), QMessageBox::Ok, parent);
    // Paths may hold "<" or "&": show them, never interpret them.
    box.setTextFormat(Qt::PlainText);
    if (!refusal.reason().empty())
        box.setInformativeText("Причина: " + QString::fromStdString(refusal.reason()));
    if (checkBoxText)
        box.setCheckBox(new QCheckBox(QString::fromUtf8(checkBoxText), &box));
    box.exec();
    return box.checkBox() && box.checkBox()->isChecked();
}

} // namespace

void ShowModalMessage(QWidget* parent, const mz::Refusal& refusal) {
    Show(parent, QMessageBox::NoIcon, refusal);
}

bool ShowDropMessage(QWidget* parent, const mz::Refusal& refusal) {
    return Show(parent, QMessageBox::NoIcon, refusal, kSilenceDropText);
}

void ShowErrorReport(QWidget* parent, const mz::Refusal& refusal) {
    Show(parent, QMessageBox::Critical, refusal);
}

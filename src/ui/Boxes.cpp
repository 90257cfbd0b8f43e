#include "Boxes.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>

#include <utility>

namespace {

// Returns whether the check box, if there is one, was ticked.
bool Show(QWidget* parent, QMessageBox::Icon icon, const Notice& notice,
          const char* checkBoxText = nullptr) {
    QMessageBox box(icon, QCoreApplication::applicationName(),
                    QString::fromStdString(notice.message), QMessageBox::Ok, parent);
    // Paths may hold "<" or "&": show them, never interpret them.
    box.setTextFormat(Qt::PlainText);
    if (!notice.reason.empty())
        box.setInformativeText("Причина: " + QString::fromStdString(notice.reason));
    if (checkBoxText)
        box.setCheckBox(new QCheckBox(QString::fromUtf8(checkBoxText), &box));
    box.exec();
    return box.checkBox() && box.checkBox()->isChecked();
}

} // namespace

Notice NoticeOf(const mz::Refusal& refusal) {
    // A NUL in the name would end the box's text where it stands: shown as
    // the label and the pane show it.
    std::string message = refusal.message;
    for (std::size_t at = message.find('\0'); at != std::string::npos; at = message.find('\0', at))
        message.replace(at, 1, "\u2400");
    return {std::move(message), refusal.reason()};
}

void ShowModalMessage(QWidget* parent, const Notice& notice) {
    Show(parent, QMessageBox::NoIcon, notice);
}

bool ShowDropMessage(QWidget* parent, const Notice& notice) {
    return Show(parent, QMessageBox::NoIcon, notice, kSilenceDropText);
}

void ShowErrorReport(QWidget* parent, const Notice& notice) {
    Show(parent, QMessageBox::Critical, notice);
}

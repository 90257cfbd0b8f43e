#include "PaneLines.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

PaneLines::PaneLines(QPlainTextEdit& pane) : pane_(pane), cursor_(pane.document()) {}

PaneLines::~PaneLines() {
    Flush();
}

void PaneLines::Append(std::string line) {
    if (!editing_) {
        // Keep the newest line in view if the user was looking at the end.
        const QScrollBar* bar = pane_.verticalScrollBar();
        followEnd_ = bar->value() == bar->maximum();
        cursor_.movePosition(QTextCursor::End);
        cursor_.beginEditBlock();
        editing_ = true;
    }
    if (!pane_.document()->isEmpty())
        cursor_.insertBlock();
    cursor_.insertText(QString::fromStdString(line));
}

void PaneLines::Flush() {
    if (!editing_)
        return;
    cursor_.endEditBlock();
    editing_ = false;
    if (followEnd_) {
        QScrollBar* bar = pane_.verticalScrollBar();
        bar->setValue(bar->maximum());
    }
}

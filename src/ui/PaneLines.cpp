#include "PaneLines.h"

#include <QPlainTextEdit>

void PaneLines::Append(const std::string& line) {
    pane_.appendPlainText(QString::fromStdString(line));
}

#include "PaneLines.h"

#include <QPlainTextEdit>

void PaneLines::Append(std::string line) {
    pane_.appendPlainText(QString::fromStdString(line));
}

#pragma once

#include "Report.h"

class QPlainTextEdit;

// Binds the core's line list to the window's pane: each line becomes a new
// paragraph after the pane's last one, whatever the user has typed there.
class PaneLines : public mz::LineList {
public:
    explicit PaneLines(QPlainTextEdit& pane) : pane_(pane) {}
    void Append(std::string line) override;

private:
    QPlainTextEdit& pane_;
};

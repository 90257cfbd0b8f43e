#pragma once

#include "Report.h"

#include <QString>

class QPlainTextEdit;
class QTextBlock;

// Binds the core's line list to the window's pane: each line becomes a new
// paragraph after the pane's last one, whatever the user has typed there.
// Lines are gathered and put in as one edit of the document when Flush() or
// the destructor ends it, so a report, or a slice of a drop, is laid out
// once. Flush before anything modal, so the pane is drawn with every line it
// holds.
//
// The edit is kept off the pane's undo stack: Ctrl+Z and Ctrl+Y in the pane
// act on what the user typed since the last report, never on a report.
class PaneLines : public mz::LineList {
public:
    explicit PaneLines(QPlainTextEdit& pane);
    ~PaneLines() override;
    PaneLines(const PaneLines&) = delete;
    PaneLines& operator=(const PaneLines&) = delete;

    void Append(std::string_view line) override;
    void Flush();

private:
    void ReleaseLayoutsAbove(const QTextBlock& top);

    QPlainTextEdit& pane_;
    QString pending_;
    bool gathering_ = false;
    bool paneEmpty_ = false;
    bool followEnd_ = false;
};

// Empties the pane, off the undo stack like the reports, and gives the
// memory its lines held back to the system.
void ClearPane(QPlainTextEdit& pane);

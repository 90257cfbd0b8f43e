#pragma once

#include "Report.h"

#include <QTextCursor>

class QPlainTextEdit;

// Binds the core's line list to the window's pane: each line becomes a new
// paragraph after the pane's last one, whatever the user has typed there.
// Lines are put in as one edit of the document, laid out once when Flush()
// or the destructor ends it, which makes a report several times cheaper than
// line-by-line appends. Flush before anything modal, so the pane is drawn
// with every line it holds.
class PaneLines : public mz::LineList {
public:
    explicit PaneLines(QPlainTextEdit& pane);
    ~PaneLines() override;
    PaneLines(const PaneLines&) = delete;
    PaneLines& operator=(const PaneLines&) = delete;

    void Append(std::string line) override;
    void Flush();

private:
    QPlainTextEdit& pane_;
    QTextCursor cursor_;
    bool editing_ = false;
    bool followEnd_ = false;
};

#include "PaneLines.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Runs `edit` on the pane's document with undo off. Turning undo off clears
// both stacks, which must happen anyway: the stacks hold positions in the
// document's text buffer that an edit made with undo off may compact away.
template <typename Edit> void WithoutUndo(QPlainTextEdit& pane, Edit edit) {
    QTextDocument* document = pane.document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    edit();
    document->setUndoRedoEnabled(undo);
}

} // namespace

PaneLines::PaneLines(QPlainTextEdit& pane) : pane_(pane) {}

PaneLines::~PaneLines() {
    Flush();
}

void PaneLines::Append(std::string line) {
    if (!gathering_) {
        // Keep the newest line in view if the user was looking at the end.
        const QScrollBar* bar = pane_.verticalScrollBar();
        followEnd_ = bar->value() == bar->maximum();
        paneEmpty_ = pane_.document()->isEmpty();
        gathering_ = true;
    }
    // As with a paragraph per line: a first line goes into the empty pane's
    // one paragraph, every other one into a new paragraph.
    if (paneEmpty_ && line.empty())
        return;
    if (!paneEmpty_)
        pending_ += QChar('\n');
    paneEmpty_ = false;
    pending_ += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

void PaneLines::Flush() {
    if (!gathering_)
        return;
    gathering_ = false;
    if (!pending_.isEmpty()) {
        WithoutUndo(pane_, [this] {
            QTextCursor cursor(pane_.document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(pending_); // each '\n' becomes a paragraph break
        });
        pending_.clear();
    }
    if (followEnd_) {
        QScrollBar* bar = pane_.verticalScrollBar();
        bar->setValue(bar->maximum());
    }
}

void ClearPane(QPlainTextEdit& pane) {
    WithoutUndo(pane, [&pane] { pane.clear(); });
#if defined(__GLIBC__)
    // glibc keeps the freed lines in its heap; hand them back, so that a
    // large report cleared away does not leave the window large.
    malloc_trim(0);
#endif
}

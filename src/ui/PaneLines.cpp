#include "PaneLines.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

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

void PaneLines::Append(std::string_view line) {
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
        ReleaseLayoutsAbove(pane_.cursorForPosition(QPoint(0, 0)).block());
    }
}

// The lines that just scrolled out of view were laid out to be shown and to
// size the scroll bar, and each keeps its layout (about 400 bytes) for as long
// as it lives. Put in again with the same text, they keep none until they
// are shown again: the one way Qt's plain-text view offers to drop them. Only
// lines the user's cursor and selection are clear of, so that neither moves.
void PaneLines::ReleaseLayoutsAbove(const QTextBlock& top) {
    const int lineHeight = std::max(1, pane_.fontMetrics().lineSpacing());
    int lines = 2 * pane_.viewport()->height() / lineHeight + 2;
    QTextBlock first = top.previous();
    if (!first.isValid())
        return;
    while (first.previous().isValid() && (lines -= std::max(1, first.lineCount())) > 0)
        first = first.previous();
    const int start = first.position();
    const int end = top.position() - 1; // before the paragraph break
    const QTextCursor user = pane_.textCursor();
    const bool touchesUser = std::min(user.position(), user.anchor()) <= end &&
                             std::max(user.position(), user.anchor()) >= start;
    if (end <= start || touchesUser)
        return;
    WithoutUndo(pane_, [&] {
        QTextCursor cursor(pane_.document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.insertText(cursor.selectedText());
    });
}

void ClearPane(QPlainTextEdit& pane) {
    WithoutUndo(pane, [&pane] { pane.clear(); });
#if defined(__GLIBC__)
    // glibc keeps the freed lines in its heap; hand them back, so that a
    // large report cleared away does not leave the window large.
    malloc_trim(0);
#endif
}

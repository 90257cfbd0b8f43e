#pragma once

#include "DroppedFiles.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstddef>
#include <deque>
#include <vector>

// The work that waits for the window's event loop: drops (and the files named
// on the command line), worked through a slice at a time so that the window
// repaints and answers input between slices, and clicks on "Выбор файла" made
// while a drop ran. They run in the order they came. The queue decides when
// each file's turn comes and how many fit in a slice; the window inspects and
// shows each file, and shows the progress and the end the queue reports.
class DropQueue : public QObject {
    Q_OBJECT

public:
    explicit DropQueue(QObject* parent = nullptr);

    void AddDrop(std::vector<FileName> files);
    // True when nothing waits, so the dialog may open at once; otherwise the
    // click waits its turn, and a second click meanwhile adds nothing.
    bool AddClick();
    // The running drop stops before its next file.
    void CancelDrop();
    // The running drop shows no more boxes.
    void SilenceDrop();
    bool Idle() const { return jobs_.empty(); }

signals:
    // One file's turn. `several`: its drop has more than one file, so its box
    // may silence the rest; `silenced`: the user asked for no more boxes.
    void FileTurn(const FileName& file, bool several, bool silenced);
    // A slice of files is done; the event loop turns next.
    void SliceDone();
    // The drop has taken long enough to show how far it is; said again after
    // each later slice.
    void Progress(int done, int total);
    // The drop is over, with `left` of its files not inspected (cancelled).
    void DropDone(int left);
    // A waiting click's turn: the dialog opens now.
    void ClickTurn();

private:
    struct Job {
        std::vector<FileName> files; // empty for a click
        std::size_t done = 0;
        bool cancelled = false;
        bool silenced = false;
        bool showsProgress = false;
    };

    void RunSlice();
    void RunDropSlice(Job& job);

    std::deque<Job> jobs_;
    QTimer sliceTimer_;
    QElapsedTimer jobClock_;
    double msPerFile_ = 0.1; // inspection and pane edit, as last measured
    bool inSlice_ = false;
};

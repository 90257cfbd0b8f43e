#pragma once

#include "DroppedFiles.h"
#include "FileLayer.h"
#include "PE_Modul.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <memory>
#include <vector>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QFrame;
class QLabel;
class QMimeData;
class QMoveEvent;
class QShowEvent;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class PaneLines;

namespace Ui {
class TForm1;
}

inline constexpr char kDropStoppedLabel[] = "Перетаскивание остановлено, не проверено файлов: ";

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QFrame* Panel1;
    QFrame* Panel2;
    QPlainTextEdit* RichEdit1;
    QFileDialog* OpenDialog1 = nullptr; // made on first use: it costs half the start-up
    QPushButton* Button3;
    QPushButton* Button4;
    QLabel* LabelInputFile;

    void Button3Click();
    void FormCreate();
    void Button4Click();

    // Everything the choose-file handler does once it has a path: show it,
    // inspect it, and report a failure that ends the inspection.
    void InspectChosenFile(const QString& chosen);

    QFileDialog& OpenDialog();

    // The progress of the running drop, once it has taken long enough to
    // show one; null otherwise.
    QProgressDialog* DropProgress() const { return progress_; }

protected:
    // Dropped local files are inspected as if chosen in the dialog, a slice
    // at a time from the event loop.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A drop waiting or running, or a click on "Выбор файла" made while one
    // ran: they run in the order they came.
    struct Job {
        std::vector<FileName> files; // empty for a click
        std::size_t done = 0;
        bool cancelled = false;
        bool silenced = false; // the user asked for no more boxes
    };

    void ChooseFile();
    void Inspect(const FileName& file, PaneLines& lines);
    void SetCurrentFile(const FileName& file);
    void ShowRefusal(const mz::Refusal& refusal);
    void RunSlice();
    void RunDropSlice(Job& job);
    void FinishJob(PaneLines& lines);
    void ShowProgress();
    void KeepOnScreen();
    void ClearPaneAndLabel();

    std::unique_ptr<Ui::TForm1> ui;
    mz::MessageHook previousMessageHook_;
    // The record of the current file: the label shows it, this is inspected.
    std::string currentFile_;

    std::deque<Job> jobs_;
    QTimer sliceTimer_;
    QElapsedTimer jobClock_;
    double msPerDroppedFile_ = 0.1; // inspection and pane edit, as last measured
    QProgressDialog* progress_ = nullptr;
    PaneLines* sliceLines_ = nullptr; // the pane while a slice runs
    Job* drop_ = nullptr;             // the drop whose slice runs
    bool inSlice_ = false;
    const QMimeData* dragData_ = nullptr; // the drag being looked at
    bool dragAccepted_ = false;
    bool placed_ = false;
};

extern TForm1* Form1;

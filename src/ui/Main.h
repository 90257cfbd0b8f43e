#pragma once

#include "DroppedFiles.h"

#include <QWidget>

#include <memory>
#include <string>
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
class DropQueue;
class PaneLines;
struct Notice;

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
    // inspect it, and show the inspection.
    void InspectChosenFile(const QString& chosen);

    // The files named on the command line, inspected in order as a drop of
    // them would be.
    void InspectNamedFiles(std::vector<FileName> files);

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
    void ChooseFile();
    // Shows one file's inspection: the label, its lines, and a box for a
    // refusal unless the drop it belongs to is silenced. True when the user
    // ticked the box's check box to silence the rest of the drop.
    bool Present(const FileName& file, bool several, bool silenced);
    bool Tell(const Notice& notice, bool several, bool silenced);
    void SetCurrentFile(const FileName& file);
    void ShowProgress(int done, int total);
    QPoint CentredOverWindow(const QSize& size) const;
    void EndDrop(int left);
    void KeepOnScreen();
    void ClearPaneAndLabel();

    std::unique_ptr<Ui::TForm1> ui;
    std::unique_ptr<PaneLines> lines_; // the pane, gathering lines until shown
    DropQueue* drops_;
    // The record of the current file: the label shows it, this is inspected.
    std::string currentFile_;
    QProgressDialog* progress_ = nullptr;
    const QMimeData* dragData_ = nullptr; // the drag being looked at
    bool dragAccepted_ = false;
    bool placed_ = false;
};

extern TForm1* Form1;

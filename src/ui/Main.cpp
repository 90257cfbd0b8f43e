#include "Main.h"

#include "Boxes.h"
#include "DroppedFiles.h"
#include "DropQueue.h"
#include "Inspection.h"
#include "OpenDialog.h"
#include "PaneLines.h"
#include "Placement.h"
#include "Report.h"
#include "ui_Main.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <exception>
#include <utility>

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>()) {
    ui->setupUi(this);
    setObjectName("Form1");
    move(FramePositionOnScreen(QRect(QPoint(189, 103), size()), screen()->availableGeometry()));
    Panel1 = ui->Panel1;
    Panel2 = ui->Panel2;
    RichEdit1 = ui->RichEdit1;
    Button3 = ui->Button3;
    Button4 = ui->Button4;
    LabelInputFile = ui->LabelInputFile;

    QFont paneFont = RichEdit1->font();
    paneFont.setStyleHint(QFont::TypeWriter);
    paneFont.setFixedPitch(true);
    RichEdit1->setFont(paneFont);

    RichEdit1->installEventFilter(this);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);

    lines_ = std::make_unique<PaneLines>(*RichEdit1);
    drops_ = new DropQueue(this);
    connect(drops_, &DropQueue::FileTurn, this,
            [this](const FileName& file, bool several, bool silenced) {
                if (Present(file, several, silenced))
                    drops_->SilenceDrop();
            });
    connect(drops_, &DropQueue::SliceDone, this, [this] {
        lines_->Flush();
        LabelInputFile->adjustSize();
    });
    connect(drops_, &DropQueue::Progress, this, &TForm1::ShowProgress);
    connect(drops_, &DropQueue::DropDone, this, &TForm1::EndDrop);
    connect(drops_, &DropQueue::ClickTurn, this, &TForm1::ChooseFile);

    Button3->setFocus();
    FormCreate();
}

TForm1::~TForm1() = default;

QFileDialog& TForm1::OpenDialog() {
    if (!OpenDialog1) {
        OpenDialog1 = new TOpenDialog(this);
    }
    return *OpenDialog1;
}

void TForm1::Button3Click() {
    // A running drop goes on to its end first; the dialog comes after it,
    // and so does its report.
    if (drops_->AddClick())
        ChooseFile();
}

void TForm1::ChooseFile() {
    QFileDialog& dialog = OpenDialog();
    if (dialog.exec() != QDialog::Accepted) {
        lines_->Append(mz::kNoFileChosenLine);
        lines_->Flush();
        return;
    }
    InspectChosenFile(dialog.selectedFiles().value(0));
}

void TForm1::InspectChosenFile(const QString& chosen) {
    Present(NameOfChosenFile(chosen), false, false);
    lines_->Flush();
    LabelInputFile->adjustSize();
}

void TForm1::InspectNamedFiles(std::vector<FileName> files) {
    drops_->AddDrop(std::move(files));
}

void TForm1::SetCurrentFile(const FileName& file) {
    LabelInputFile->setText(file.shown);
    LabelInputFile->setToolTip(file.shown); // the panel may cut the label short
    currentFile_ = file.bytes;
}

bool TForm1::Present(const FileName& file, bool several, bool silenced) {
    SetCurrentFile(file);
    lines_->Append(mz::kChosenFileLabel + file.shown.toStdString());
    mz::Inspection inspection;
    // Nothing thrown here may reach Qt's event loop, which would end the
    // program: report it and leave the pane as it stands.
    try {
        inspection = mz::InspectPath(currentFile_);
    } catch (const std::exception& error) {
        lines_->Flush();
        ShowErrorReport(this, {error.what(), {}});
        return false;
    }
    bool silence = false;
    const std::optional<mz::Refusal>& refusal = inspection.refusal;
    if (refusal && refusal->stage != mz::Stage::Length)
        silence = Tell(NoticeOf(*refusal), several, silenced);
    mz::AppendReport(inspection, *lines_);
    if (refusal && refusal->stage == mz::Stage::Length) {
        // The checked measurement's error ends the report where it stands.
        lines_->Flush();
        ShowErrorReport(this, NoticeOf(*refusal));
    }
    return silence;
}

// A refusal: a box, or, once the user has silenced the drop, the box's lines
// in the pane ahead of the reader's own line.
bool TForm1::Tell(const Notice& notice, bool several, bool silenced) {
    if (silenced) {
        lines_->Append(notice.message);
        if (!notice.reason.empty())
            lines_->Append("Причина: " + notice.reason);
        return false;
    }
    // The pane and the label in view with everything they hold before the box.
    lines_->Flush();
    LabelInputFile->adjustSize();
    if (several)
        return ShowDropMessage(this, notice);
    ShowModalMessage(this, notice);
    return false;
}

namespace {

// Ctrl+Y redoes on the platform the program comes from, Ctrl+Shift+Z on most
// Linux desktops; Qt binds only the desktop's own.
bool IsRedoKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const QKeyCombination keys = static_cast<const QKeyEvent*>(event)->keyCombination();
    return keys == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
           keys == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
}

} // namespace

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == RichEdit1 && IsRedoKey(event)) {
        event->accept(); // the pane's key, not a shortcut's
        if (event->type() == QEvent::KeyPress)
            RichEdit1->redo();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    dragData_ = event->mimeData();
    dragAccepted_ = !DroppedFiles(dragData_).empty();
    if (dragAccepted_)
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    // Looked at once per drag: a drag of many files is moved over the window
    // many times a second.
    if (event->mimeData() != dragData_) {
        dragData_ = event->mimeData();
        dragAccepted_ = !DroppedFiles(dragData_).empty();
    }
    if (dragAccepted_)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
    dragData_ = nullptr;
    std::vector<FileName> files = DroppedFiles(event->mimeData());
    if (files.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Inspected once the drag has ended: a reader's box is modal, and the
    // program the files came from waits until the drop returns. A drop made
    // while another runs waits behind it.
    drops_->AddDrop(std::move(files));
}

namespace {

QString ProgressText(int done, int total) {
    return QString("Проверено файлов: %1 из %2").arg(done).arg(total);
}

} // namespace

void TForm1::ShowProgress(int done, int total) {
    if (!progress_) {
        progress_ = new QProgressDialog(this);
        progress_->setObjectName("DropProgress");
        progress_->setWindowTitle(QCoreApplication::applicationName()); // as the boxes
        progress_->setCancelButtonText("Отмена");
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setMinimumDuration(0);
        progress_->setRange(0, total);
        // Stops before the next file; the slice that sees it says so. Escape
        // rejects the dialog, which says "canceled" only where the dialog is
        // the active window: both stop the drop.
        connect(progress_, &QProgressDialog::canceled, drops_, &DropQueue::CancelDrop);
        connect(progress_, &QDialog::rejected, drops_, &DropQueue::CancelDrop);
        // Sized for the longest count it will show, so that it does not grow
        // once the window manager has placed it, and placed by us: left to
        // itself, Qt centres it with a guess at the frame taken while the
        // window's own frame may not be known, and sizes it only after.
        progress_->setLabelText(ProgressText(total, total));
        progress_->adjustSize();
        progress_->setMinimumSize(progress_->size());
        progress_->move(CentredOverWindow(progress_->size()));
        progress_->show();
    }
    progress_->setLabelText(ProgressText(done, total));
    progress_->setValue(done);
}

// Where a window of `size` goes so that its frame, taken to be as wide as
// this window's, is centred over this window's frame and lies wholly on the
// screen, title bar included.
QPoint TForm1::CentredOverWindow(const QSize& size) const {
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    QRect placed(QPoint(), size.grownBy(frame));
    placed.moveCenter(outer.center());
    return FramePositionOnScreen(placed, screen()->availableGeometry());
}

void TForm1::EndDrop(int left) {
    if (left > 0)
        lines_->Append(kDropStoppedLabel + std::to_string(left));
    lines_->Flush();
    delete progress_;
    progress_ = nullptr;
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    KeepOnScreen();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    KeepOnScreen();
}

// Once the window manager has put its frame round the window, the whole frame
// must lie on the screen; after that the window is where the user puts it.
void TForm1::KeepOnScreen() {
    const QRect frame = frameGeometry();
    if (placed_ || !isVisible() || frame == geometry())
        return;
    placed_ = true;
    const QPoint fitted = FramePositionOnScreen(frame, screen()->availableGeometry());
    if (fitted != frame.topLeft())
        move(fitted);
}

void TForm1::FormCreate() {
    ClearPaneAndLabel();
}

void TForm1::Button4Click() {
    ClearPaneAndLabel();
}

void TForm1::ClearPaneAndLabel() {
    ClearPane(*RichEdit1);
    LabelInputFile->clear();
    LabelInputFile->setToolTip(QString());
}

#include "Main.h"

#include "Boxes.h"
#include "DroppedFiles.h"
#include "FileLayer.h"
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

namespace {

// The longest run of inspections between two turns of the event loop, so
// that the window repaints and answers input while a drop goes on.
constexpr int kSliceMs = 25;
// A drop that takes longer shows its progress.
constexpr int kProgressAfterMs = 500;

} // namespace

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
    previousMessageHook_ =
        mz::SetMessageHook([this](const mz::Refusal& refusal) { ShowRefusal(refusal); });
    sliceTimer_.setSingleShot(true);
    connect(&sliceTimer_, &QTimer::timeout, this, &TForm1::RunSlice);

    Button3->setFocus();
    FormCreate();
}

TForm1::~TForm1() {
    mz::SetMessageHook(previousMessageHook_);
}

QFileDialog& TForm1::OpenDialog() {
    if (!OpenDialog1) {
        OpenDialog1 = new TOpenDialog(this);
    }
    return *OpenDialog1;
}

void TForm1::Button3Click() {
    // A running drop goes on to its end first; the dialog comes after it,
    // and so does its report. A second click meanwhile adds nothing.
    if (!jobs_.empty()) {
        if (!jobs_.back().files.empty())
            jobs_.emplace_back();
        return;
    }
    ChooseFile();
}

void TForm1::ChooseFile() {
    QFileDialog& dialog = OpenDialog();
    if (dialog.exec() != QDialog::Accepted) {
        PaneLines(*RichEdit1).Append(mz::kNoFileChosenLine);
        return;
    }
    InspectChosenFile(dialog.selectedFiles().value(0));
}

void TForm1::InspectChosenFile(const QString& chosen) {
    PaneLines lines(*RichEdit1);
    // Not part of a drop, even when called while a drop's box is up.
    PaneLines* const sliceLines = std::exchange(sliceLines_, &lines);
    Job* const drop = std::exchange(drop_, nullptr);
    Inspect(NameOfChosenFile(chosen), lines);
    sliceLines_ = sliceLines;
    drop_ = drop;
    LabelInputFile->adjustSize();
}

void TForm1::SetCurrentFile(const FileName& file) {
    LabelInputFile->setText(file.shown);
    LabelInputFile->setToolTip(file.shown); // the panel may cut the label short
    currentFile_ = file.bytes;
}

void TForm1::Inspect(const FileName& file, PaneLines& lines) {
    SetCurrentFile(file);
    lines.Append(mz::kChosenFileLabel + file.shown.toStdString());
    if (!file.refusedBecause.empty()) {
        // Refused as the reader refuses a file it cannot open.
        mz::Refusal refusal;
        refusal.message = "ReadDosHeader.Ошибка открытия файла " + file.shown.toStdString();
        refusal.reason = file.refusedBecause;
        ShowRefusal(refusal);
        lines.Append(mz::kReaderFailedLine);
        return;
    }
    // Nothing thrown here may reach Qt's event loop, which would end the
    // program: report it and leave the pane as it stands.
    try {
        mz::InspectFile(currentFile_, lines);
    } catch (const mz::FileIOError& error) {
        lines.Flush();
        ShowErrorReport(this, error.refusal());
    } catch (const std::exception& error) {
        lines.Flush();
        mz::Refusal unexpected;
        unexpected.message = error.what();
        ShowErrorReport(this, unexpected);
    }
}

// The reader's notices: a box, or, once the user has silenced the drop, the
// box's lines in the pane ahead of the reader's own line.
void TForm1::ShowRefusal(const mz::Refusal& refusal) {
    Job* drop = drop_;
    if (drop && drop->silenced && sliceLines_) {
        sliceLines_->Append(refusal.message);
        if (!refusal.reason().empty())
            sliceLines_->Append("Причина: " + refusal.reason());
        return;
    }
    // The pane and the label in view with everything they hold before the box.
    if (sliceLines_)
        sliceLines_->Flush();
    LabelInputFile->adjustSize();
    if (drop && drop->files.size() > 1)
        drop->silenced = ShowDropMessage(this, refusal);
    else
        ShowModalMessage(this, refusal);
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
    // Inspect once the drag has ended: a reader's box is modal, and the
    // program the files came from waits until the drop returns. A drop made
    // while another runs waits behind it.
    Job job;
    job.files = std::move(files);
    jobs_.push_back(std::move(job));
    if (jobs_.size() == 1)
        sliceTimer_.start(0);
}

// One turn of the queue: the front job's next files for at most kSliceMs,
// or the dialog for a click that waited.
void TForm1::RunSlice() {
    if (inSlice_ || jobs_.empty())
        return;
    inSlice_ = true;
    if (jobs_.front().files.empty()) {
        jobs_.pop_front();
        ChooseFile();
    } else {
        RunDropSlice(jobs_.front());
    }
    inSlice_ = false;
    if (!jobs_.empty())
        sliceTimer_.start(0);
}

void TForm1::RunDropSlice(Job& job) {
    if (job.done == 0)
        jobClock_.start();
    QElapsedTimer slice;
    slice.start();
    // Most of a file's cost is putting its lines into the pane, which happens
    // at the end of the slice; the last slices tell how many files fit.
    const std::size_t files = std::max(1, static_cast<int>(kSliceMs / msPerDroppedFile_));
    const std::size_t first = job.done;
    PaneLines lines(*RichEdit1);
    sliceLines_ = &lines;
    drop_ = &job;
    while (!job.cancelled && job.done < job.files.size() && job.done - first < files &&
           slice.elapsed() < kSliceMs)
        Inspect(job.files[job.done++], lines);
    drop_ = nullptr;
    sliceLines_ = nullptr;
    lines.Flush();
    LabelInputFile->adjustSize();
    if (job.done > first && slice.elapsed() < 2 * kSliceMs) // a box skews it
        msPerDroppedFile_ = std::max(0.001, slice.nsecsElapsed() / 1e6 / (job.done - first));
    if (job.cancelled || job.done == job.files.size())
        FinishJob(lines);
    else if (progress_ || jobClock_.elapsed() >= kProgressAfterMs)
        ShowProgress();
}

void TForm1::FinishJob(PaneLines& lines) {
    const Job& job = jobs_.front();
    if (job.done < job.files.size())
        lines.Append(kDropStoppedLabel + std::to_string(job.files.size() - job.done));
    lines.Flush();
    jobs_.pop_front();
    delete progress_;
    progress_ = nullptr;
}

void TForm1::ShowProgress() {
    const Job& job = jobs_.front();
    const int total = static_cast<int>(job.files.size());
    if (!progress_) {
        progress_ = new QProgressDialog(this);
        progress_->setObjectName("DropProgress");
        progress_->setWindowTitle(QCoreApplication::applicationName()); // as the boxes
        progress_->setCancelButtonText("Отмена");
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setMinimumDuration(0);
        progress_->setRange(0, total);
        // Stops before the next file; the slice that sees it says so.
        connect(progress_, &QProgressDialog::canceled, this, [this] {
            if (!jobs_.empty())
                jobs_.front().cancelled = true;
        });
        progress_->show();
    }
    progress_->setLabelText(QString("Проверено файлов: %1 из %2").arg(job.done).arg(total));
    progress_->setValue(static_cast<int>(job.done));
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

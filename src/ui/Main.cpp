#include "Main.h"

#include "Boxes.h"
#include "FileLayer.h"
#include "OpenDialog.h"
#include "PaneLines.h"
#include "Report.h"
#include "ui_Main.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include <exception>

TForm1* Form1 = nullptr;

namespace {

// The local files a drag carries, in order; empty unless every item is one,
// so that a folder, a web address or plain text is refused as a whole.
QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).isDir())
            return {};
        files << url.toLocalFile();
    }
    return files;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::TForm1>()) {
    ui->setupUi(this);
    setObjectName("Form1");
    move(189, 103);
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

    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    previousMessageHook_ =
        mz::SetMessageHook([this](const mz::Refusal& refusal) { ShowModalMessage(this, refusal); });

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
    QFileDialog& dialog = OpenDialog();
    if (dialog.exec() != QDialog::Accepted) {
        PaneLines(*RichEdit1).Append(mz::kNoFileChosenLine);
        return;
    }
    InspectChosenFile(dialog.selectedFiles().value(0));
}

void TForm1::InspectChosenFile(const QString& chosen) {
    LabelInputFile->setText(chosen);
    LabelInputFile->adjustSize();
    PaneLines lines(*RichEdit1);
    lines.Append(mz::kChosenFileLabel + chosen.toStdString());
    lines.Flush(); // in view before the reader's box can come up
    // The label is the window's record of the current file.
    const std::string path = LabelInputFile->text().toStdString();
    // Nothing thrown here may reach Qt's event loop, which would end the
    // program: report it and leave the pane as it stands.
    try {
        mz::InspectFile(path, lines);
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

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Inspect once the drag has ended: a reader's box is modal, and the
    // program the files came from waits until the drop returns.
    QMetaObject::invokeMethod(
        this,
        [this, files] {
            for (const QString& file : files)
                InspectChosenFile(file);
        },
        Qt::QueuedConnection);
}

void TForm1::FormCreate() {
    ClearPaneAndLabel();
}

void TForm1::Button4Click() {
    ClearPaneAndLabel();
}

void TForm1::ClearPaneAndLabel() {
    RichEdit1->clear();
    LabelInputFile->clear();
}

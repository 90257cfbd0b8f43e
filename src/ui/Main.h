#pragma once

#include "FileLayer.h"

#include <QWidget>

#include <memory>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TForm1;
}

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

protected:
    // Dropped local files are inspected as if chosen in the dialog.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void ClearPaneAndLabel();

    std::unique_ptr<Ui::TForm1> ui;
    mz::MessageHook previousMessageHook_;
};

extern TForm1* Form1;

#pragma once

#include <QFileDialog>
#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QMutex>
#include <QStringList>
#include <QTimer>

class QAbstractItemView;
class QFileSystemModel;

// Types and icons by name alone: Qt's own provider reads a file without a
// known extension to guess its type, and listing a folder must open none of
// its files (their access times would change although nothing was chosen).
class TNameOnlyIconProvider : public QFileIconProvider {
public:
    TNameOnlyIconProvider();
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    struct Kind {
        QIcon icon;
        QString type;
    };
    const Kind& KindOf(const QFileInfo& info) const;

    mutable QMutex kindsLock_;
    mutable QHash<QString, Kind> kinds_; // by MIME type name
};

// The file list's sizes and dates in Russian, whatever the desktop's locale:
// Qt formats them with the system locale, which a Russian interface cannot
// follow on an English or C desktop.
class TRussianSizesAndDates : public QIdentityProxyModel {
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

// "2 байта", "1 000 байт", "1,95 КиБ".
QString RussianDataSize(qint64 bytes);

// The local files a name field's text names when it holds file:// addresses,
// as file managers copy them (percent-encoded, several separated by white
// space); empty when it holds anything else.
QStringList LocalFilesOfAddresses(const QString& text);

// Points every settings path of the process (Qt's file dialog reads and
// writes its own) where nothing can be read or written. Called once at
// start-up, before any dialog is made.
void KeepNoSettings();

// The window's file-open dialog (OpenDialog1): Qt's own widget dialog, set up
// as the window describes it, in Russian, keeping no settings and leaving no
// popup behind when it closes.
class TOpenDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit TOpenDialog(QWidget* parent);
    ~TOpenDialog() override;

    void accept() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FitColumns();
    void FitSideBar();
    QAbstractItemView* CompleterPopup() const;
    void HideCompleterPopup();
    void LeaveCompletions();

    TNameOnlyIconProvider iconProvider_;
    TRussianSizesAndDates* sizesAndDates_;
    QFileSystemModel* files_ = nullptr;
    QTimer fitColumns_;
    QSize askedSize_;
    bool userResized_ = false;
    bool completionsStale_ = false; // a folder entered since the user last typed
};

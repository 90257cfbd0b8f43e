#include "OpenDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Qt's texts that its own Russian translation lacks (or leaves in English, as
// the boxes' "OK"); listed so that lupdate keeps them in the program's
// translation, which supplies them.
[[maybe_unused]] const struct {
    const char* source;
    const char* comment;
} kQtTextsWeTranslate[] = {
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Folder", "All other platforms"),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Drive", ""),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Shortcut", "All other platforms"),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Unknown", ""),
    QT_TRANSLATE_NOOP3("QPlatformTheme", "OK", ""),
};

// Qt's file dialog reads its history, last folder and layout from the
// "QtProject" settings when it is made and writes them back when it is
// destroyed. The program keeps no settings, so those settings live in the
// resource file system: nothing can be read there that the program did not
// build in, and nothing can ever be written (every write is refused before
// any file is touched).
const char kNoSettings[] = ":/no-settings";

} // namespace

void KeepNoSettings() {
    for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, kNoSettings);
}

namespace {

constexpr int kFileNameColumn = 0;
constexpr int kFileSizeColumn = 1;
constexpr int kFileTypeColumn = 2;
constexpr int kFileDateColumn = 3;
const QSize kLeastSize(800, 500);

} // namespace

TNameOnlyIconProvider::TNameOnlyIconProvider() {
    setOptions(DontUseCustomDirectoryIcons);
}

// The file list asks for every file's icon and type on the window's thread,
// and again for each file of a folder it watches whenever that folder
// changes, also while the dialog is closed: each type's icon (a theme lookup)
// and description (read from the type's own file in the MIME database) are
// looked up once.
const TNameOnlyIconProvider::Kind& TNameOnlyIconProvider::KindOf(const QFileInfo& info) const {
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    const QMutexLocker lock(&kindsLock_);
    auto known = kinds_.find(type.name());
    if (known == kinds_.end()) {
        const QIcon themed =
            QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        known =
            kinds_.insert(type.name(), {themed.isNull() ? QFileIconProvider::icon(File) : themed,
                                        type.comment().isEmpty() ? type.name() : type.comment()});
    }
    return *known;
}

QIcon TNameOnlyIconProvider::icon(const QFileInfo& info) const {
    if (!info.isFile())
        return QFileIconProvider::icon(info); // folders and the like: never read
    return KindOf(info).icon;
}

QString TNameOnlyIconProvider::type(const QFileInfo& info) const {
    if (!info.isFile())
        return QFileIconProvider::type(info);
    return KindOf(info).type;
}

QString RussianDataSize(qint64 bytes) {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // Powers of 1024, as Qt's own list shows them.
    static const char* const kUnits[] = {
        QT_TRANSLATE_NOOP("TOpenDialog", "%1 KiB"), QT_TRANSLATE_NOOP("TOpenDialog", "%1 MiB"),
        QT_TRANSLATE_NOOP("TOpenDialog", "%1 GiB"), QT_TRANSLATE_NOOP("TOpenDialog", "%1 TiB"),
        QT_TRANSLATE_NOOP("TOpenDialog", "%1 PiB"), QT_TRANSLATE_NOOP("TOpenDialog", "%1 EiB"),
    };
    const quint64 magnitude = bytes < 0 ? 0 - quint64(bytes) : quint64(bytes);
    int power = 0;
    while (power < 6 && magnitude >> (10 * (power + 1)))
        ++power;
    if (power == 0) {
        // %Ln: the number in the default locale, which is Russian ("1 000").
        return QCoreApplication::translate("TOpenDialog", "%Ln byte(s)", nullptr, int(bytes));
    }
    const double amount = double(bytes) / std::pow(1024.0, power);
    return QCoreApplication::translate("TOpenDialog", kUnits[power - 1])
        .arg(russian.toString(amount, 'f', 2));
}

QVariant TRussianSizesAndDates::data(const QModelIndex& index, int role) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == kFileSizeColumn && !files->isDir(source))
        return RussianDataSize(files->size(source));
    if (index.column() == kFileDateColumn)
        return QLocale(QLocale::Russian, QLocale::Russia)
            .toString(files->lastModified(source), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
}

QStringList LocalFilesOfAddresses(const QString& text) {
    // Only "file://" begins an address: "file:a.exe" is a name like any
    // other, which a file may well have.
    const auto isAddress = [](const QString& word) {
        return word.startsWith("file://", Qt::CaseInsensitive);
    };
    const QString trimmed = text.trimmed();
    if (!isAddress(trimmed))
        return {};
    // Several addresses come separated by line breaks or spaces (their own
    // spaces are percent-encoded); a single one typed by hand may hold spaces.
    QStringList addresses = trimmed.split(QRegularExpression("\\s+"));
    const bool allAddresses = std::all_of(addresses.begin(), addresses.end(), isAddress);
    if (!allAddresses)
        addresses = QStringList{trimmed};
    QStringList files;
    for (const QString& address : addresses) {
        const QUrl url(address);
        const QString host = url.host();
        if (!url.isValid() || !url.isLocalFile() ||
            !(host.isEmpty() || host.compare("localhost", Qt::CaseInsensitive) == 0))
            return {};
        const QString path = url.path(QUrl::FullyDecoded);
        if (path.isEmpty())
            return {};
        files << path;
    }
    return files;
}

TOpenDialog::TOpenDialog(QWidget* parent)
    : QFileDialog(parent), sizesAndDates_(new TRussianSizesAndDates(this)) {
    // Before the event loop runs again: the first listing's types and icons
    // are taken when its results arrive, and they must come from here.
    setIconProvider(&iconProvider_);
    setObjectName("OpenDialog1");
    setWindowTitle("Диалог выбора файла");
    // Qt's own dialog behaves the same on every desktop and, unlike the
    // native ones, returns a typed name of a file that does not exist.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::AnyFile);
    setViewMode(QFileDialog::Detail);
    setNameFilters({"Exe файлы (*.exe)", "Все файлы (*)"});
    setProxyModel(sizesAndDates_);
    files_ = qobject_cast<QFileSystemModel*>(sizesAndDates_->sourceModel());
    // The columns follow what the list shows, however the user got there:
    // a folder listed, entered again, its entries or their types arriving.
    fitColumns_.setSingleShot(true);
    connect(&fitColumns_, &QTimer::timeout, this, &TOpenDialog::FitColumns);
    const auto fitSoon = [this] { fitColumns_.start(0); };
    if (files_)
        connect(files_, &QFileSystemModel::directoryLoaded, this, fitSoon);
    connect(this, &QFileDialog::directoryEntered, this, fitSoon);
    // Completions of the name typed belong to the folder it was typed in.
    connect(this, &QFileDialog::directoryEntered, this, &TOpenDialog::LeaveCompletions);
    if (auto* name = findChild<QLineEdit*>("fileNameEdit"))
        connect(name, &QLineEdit::textEdited, this, [this] { completionsStale_ = false; });
    if (QAbstractItemView* popup = CompleterPopup())
        popup->installEventFilter(this);
    connect(sizesAndDates_, &QAbstractItemModel::rowsInserted, this, fitSoon);
    connect(sizesAndDates_, &QAbstractItemModel::dataChanged, this, fitSoon);
    connect(sizesAndDates_, &QAbstractItemModel::layoutChanged, this, fitSoon);
    setDirectory(QDir::currentPath());

    // Large enough to read every column whole, where the screen has room.
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    QSize size = kLeastSize.expandedTo(sizeHint());
    if (screen)
        size = size.boundedTo(screen->availableSize() - QSize(40, 60));
    askedSize_ = size;
    resize(size);
    FitSideBar();
}

TOpenDialog::~TOpenDialog() {
    // Qt's dialog takes its models and views down after this object's own
    // members are gone, and they may signal on the way: nothing may reach
    // the timer or the flags then.
    if (files_)
        disconnect(files_, nullptr, this, nullptr);
    disconnect(sizesAndDates_, nullptr, this, nullptr);
    disconnect(this, nullptr, this, nullptr);
    if (auto* name = findChild<QLineEdit*>("fileNameEdit"))
        disconnect(name, nullptr, this, nullptr);
    if (QAbstractItemView* popup = CompleterPopup())
        popup->removeEventFilter(this);
}

void TOpenDialog::FitColumns() {
    auto* view = findChild<QTreeView*>("treeView");
    if (!view)
        return;
    QHeaderView* header = view->header();
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
        view->resizeColumnToContents(column);
        total += view->columnWidth(column);
    }
    // Wider where the screen has room, unless the user chose this width.
    int room = view->viewport()->width();
    if (total > room && !userResized_ && isVisible()) {
        const QRect screen = this->screen()->availableGeometry();
        const int wider = std::min(width() + total - room, screen.width() - 40);
        if (wider > width()) {
            room += wider - width();
            askedSize_ = QSize(wider, height());
            resize(askedSize_);
            move(std::max(screen.left(), std::min(x(), screen.right() - frameGeometry().width())),
                 y());
        }
    }
    // Where the view is still narrower than the columns (a large scale on a
    // small screen), the type's description gives way first, then the name,
    // each down to its heading: the size and the date stay whole and in view,
    // with no horizontal scroll bar.
    for (int column : {kFileTypeColumn, kFileNameColumn}) {
        if (total <= room)
            break;
        const int width = view->columnWidth(column);
        const int least = std::min(width, header->sectionSizeHint(column));
        const int cut = std::min(total - room, width - least);
        view->setColumnWidth(column, width - cut);
        total -= cut;
    }
}

void TOpenDialog::resizeEvent(QResizeEvent* event) {
    QFileDialog::resizeEvent(event);
    // A size other than the one asked for is the user's choice.
    if (event->spontaneous() && isVisible() && event->size() != askedSize_)
        userResized_ = true;
    fitColumns_.start(0);
}

void TOpenDialog::showEvent(QShowEvent* event) {
    QFileDialog::showEvent(event);
    fitColumns_.start(0);
}

void TOpenDialog::FitSideBar() {
    auto* sideBar = findChild<QListView*>("sidebar");
    auto* splitter = findChild<QSplitter*>("splitter");
    if (!sideBar || !splitter || splitter->count() != 2)
        return;
    const int wanted = sideBar->sizeHintForColumn(0) + 2 * sideBar->frameWidth() + 16;
    const int total = std::max(splitter->width(), width());
    splitter->setSizes({wanted, std::max(total - wanted, wanted)});
}

void TOpenDialog::accept() {
    // A file:// address names a local file; Qt would take it as a name
    // inside the current folder.
    if (auto* name = findChild<QLineEdit*>("fileNameEdit")) {
        const QStringList files = LocalFilesOfAddresses(name->text());
        if (files.size() == 1) {
            name->setText(files.first());
        } else if (files.size() > 1) {
            QStringList quoted;
            for (const QString& file : files)
                quoted << '"' + file + '"';
            name->setText(quoted.join(' '));
        }
    }
    QFileDialog::accept();
    // Still open: the name was a folder, which the dialog has entered.
    if (isVisible()) {
        LeaveCompletions();
        fitColumns_.start(0);
    }
}

void TOpenDialog::LeaveCompletions() {
    completionsStale_ = true;
    HideCompleterPopup();
}

void TOpenDialog::done(int result) {
    QFileDialog::done(result);
    HideCompleterPopup();
}

QAbstractItemView* TOpenDialog::CompleterPopup() const {
    auto* name = findChild<QLineEdit*>("fileNameEdit");
    return name && name->completer() ? name->completer()->popup() : nullptr;
}

void TOpenDialog::HideCompleterPopup() {
    if (QAbstractItemView* popup = CompleterPopup())
        popup->hide();
}

bool TOpenDialog::eventFilter(QObject* watched, QEvent* event) {
    // Once a typed folder has been entered, Qt completes the text left in
    // the name field again and shows its popup as a blank frame over the
    // dialog, which stays until Escape: completions come back only when the
    // user types.
    QAbstractItemView* popup = CompleterPopup();
    if (watched == popup && event->type() == QEvent::Show && completionsStale_)
        QTimer::singleShot(0, popup, [this, popup] {
            if (completionsStale_)
                popup->hide();
        });
    return QFileDialog::eventFilter(watched, event);
}

#include "Application.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

namespace {

const char kApplicationName[] = "mzview";

void LoadRussianQtTexts(QApplication& application) {
    // The whole interface is Russian, so Qt's own texts (dialog, context
    // menu, box buttons) follow it whatever the desktop's language is.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::Russian), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    // Installed last, so asked first: what Qt's translation lacks or gets
    // wrong (the dialog's "Folder", sizes in grammatical Russian).
    auto* ours = new QTranslator(&application);
    if (ours->load(":/translations/mzview_ru.qm"))
        QCoreApplication::installTranslator(ours);
}

QIcon MainIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/MAINICON-%1.png").arg(size), QSize(size, size));
    return icon;
}

void Show(QWidget* parent, QMessageBox::Icon icon, const std::string& text) {
    QMessageBox box(icon, kApplicationName, QString::fromStdString(text), QMessageBox::Ok, parent);
    // Paths may hold "<" or "&": show them, never interpret them.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void SetUpApplication(QApplication& application) {
    QCoreApplication::setApplicationName(kApplicationName);
    LoadRussianQtTexts(application);
    QApplication::setWindowIcon(MainIcon());
    // The layout was drawn with these two fonts; where they are missing, take
    // metric-compatible ones (fonts-liberation2) before anything else.
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
}

void ShowModalMessage(QWidget* parent, const std::string& text) {
    Show(parent, QMessageBox::NoIcon, text);
}

void ShowErrorReport(QWidget* parent, const std::string& text) {
    Show(parent, QMessageBox::Critical, text);
}

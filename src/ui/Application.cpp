#include "Application.h"
#include "OpenDialog.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QMap>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QStyle>
#include <QStyleOption>
#include <QTranslator>

#include <algorithm>
#include <utility>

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

// The window icon in every size the desktop may ask for, each made only when
// asked, from raw pixels built into the program: decoding every size at
// start, with the image reader probing every image plug-in on the way, was
// the largest cost of starting up.
class TLazyIconEngine : public QIconEngine {
public:
    explicit TLazyIconEngine(QList<int> sides) : sides_(std::move(sides)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        Q_UNUSED(state);
        const int wanted = std::max(size.width(), size.height());
        auto side = std::lower_bound(sides_.begin(), sides_.end(), wanted);
        if (side == sides_.end())
            --side;
        QPixmap& made = made_[*side];
        if (made.isNull())
            made = Pixels(*side);
        QPixmap result = made.isNull() || made.size() == size
                             ? made
                             : made.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal && mode != QIcon::Active && !result.isNull()) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            result = QApplication::style()->generatedIconPixmap(mode, result, &option);
        }
        return result;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatio();
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, image);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min({size.width(), size.height(), sides_.last()});
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : sides_)
            sizes << QSize(side, side);
        return sizes;
    }

    QIconEngine* clone() const override { return new TLazyIconEngine(sides_); }
    QString key() const override { return QStringLiteral("TLazyIconEngine"); }

private:
    // Premultiplied ARGB32 rows, stored uncompressed in the program.
    static QPixmap Pixels(int side) {
        const QResource pixels(QStringLiteral(":/icons/MAINICON-%1.argb").arg(side));
        if (pixels.compressionAlgorithm() != QResource::NoCompression ||
            pixels.size() != qint64(side) * side * 4)
            return {};
        const QImage image(pixels.data(), side, side, side * 4,
                           QImage::Format_ARGB32_Premultiplied);
        return QPixmap::fromImage(image);
    }

    QList<int> sides_; // ascending
    QMap<int, QPixmap> made_;
};

QIcon MainIcon() {
    return QIcon(new TLazyIconEngine({16, 32, 48, 64, 128, 256}));
}

} // namespace

void SetUpApplication(QApplication& application) {
    QCoreApplication::setApplicationName(kApplicationName);
    // Lets a desktop match the window to its entry and metadata.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.mzview.mzview"));
    LoadRussianQtTexts(application);
    KeepNoSettings();
    QApplication::setWindowIcon(MainIcon());
    // The layout was drawn with these two fonts; where they are missing, take
    // metric-compatible ones (fonts-liberation2) before anything else.
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans"});
    QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono"});
}

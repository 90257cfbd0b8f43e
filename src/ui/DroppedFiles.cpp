#include "DroppedFiles.h"

#include <QByteArray>
#include <QFile>
#include <QMimeData>
#include <QUrl>

namespace {

// QUrl::toLocalFile goes through QString, which replaces bytes that are not
// UTF-8; the percent-encoded form still holds them all.
std::string LocalFileBytes(const QUrl& url) {
    QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString host = url.host();
    if (!host.isEmpty() && host.compare("localhost", Qt::CaseInsensitive) != 0)
        bytes.prepend("//" + host.toUtf8()); // as toLocalFile names a share
    return bytes.toStdString();
}

// A NUL would end the label's and the box's text where it stands: show it.
QString Visible(QString text) {
    return text.replace(QChar(0), QChar(0x2400));
}

} // namespace

FileName NameOfBytes(std::string bytes) {
    FileName file;
    file.shown = Visible(QFile::decodeName(QByteArray::fromStdString(bytes)));
    file.bytes = std::move(bytes);
    return file;
}

FileName NameOfChosenFile(const QString& chosen) {
    FileName file;
    file.shown = Visible(chosen);
    file.bytes = QFile::encodeName(chosen).toStdString();
    return file;
}

std::vector<FileName> DroppedFiles(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    std::vector<FileName> files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        std::string bytes = LocalFileBytes(url);
        if (bytes.empty())
            return {};
        files.push_back(NameOfBytes(std::move(bytes)));
    }
    return files;
}

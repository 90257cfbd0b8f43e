#include "DroppedFiles.h"

#include <QByteArray>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <sys/stat.h>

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

bool IsFolder(const std::string& bytes) {
    struct stat status;
    return ::stat(bytes.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

FileName NameOfChosenFile(const QString& chosen) {
    return {chosen, QFile::encodeName(chosen).toStdString()};
}

std::vector<FileName> DroppedFiles(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    std::vector<FileName> files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        std::string bytes = LocalFileBytes(url);
        if (bytes.empty() || IsFolder(bytes))
            return {};
        const QString shown = QFile::decodeName(QByteArray::fromStdString(bytes));
        files.push_back({shown, std::move(bytes)});
    }
    return files;
}

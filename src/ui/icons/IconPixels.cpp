// Build-time tool: the window icon's PNG files as raw pixels, so that the
// program can show its icon without decoding anything at start.
//
//   IconPixels IN.png OUT.argb     premultiplied ARGB32, host byte order, rows
//                                  without padding

#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: IconPixels IN.png OUT.argb\n");
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1]), "png")
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (image.isNull() || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "IconPixels: cannot convert %s to %s\n", argv[1], argv[2]);
        return 1;
    }
    for (int row = 0; row < image.height(); ++row) {
        const auto* line = reinterpret_cast<const char*>(image.constScanLine(row));
        if (out.write(line, qint64(image.width()) * 4) != qint64(image.width()) * 4)
            return 1;
    }
    return out.flush() ? 0 : 1;
}

// The window with many files: a drop of 1,000 files against mzdump over the
// same files, the longest wait for a repaint during the drop, the pane's
// memory per line, and what "Очистка" costs.
//   bench_drop MZDUMP            every figure (runs itself once per pane size)
//   bench_drop --memory N WAY [widen]
//                                one pane size in a fresh process; WAY is
//                                "drop" (one drop of N files) or "click"
//                                (N files inspected one by one); "widen"
//                                widens the window before clearing

#include "Application.h"
#include "Main.h"
#include "Report.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench_drop: %s\n", what);
    std::exit(1);
}

long ResidentKiB() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        Fail("cannot read /proc/self/statm");
    return statm.readAll().split(' ').value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// Small files of the four kinds the verdict tells apart, as a folder of
// programs and documents would hold them.
QStringList MakeFiles(const QTemporaryDir& dir, int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QByteArray bytes(64 + 64 + i % 512, '\0');
        const int kind = i % 4;
        if (kind != 0) {
            bytes[0] = 'M';
            bytes[1] = 'Z';
        }
        if (kind >= 2) {
            bytes[24] = 0x40;
            const std::uint32_t lfanew = kind == 3 ? 0x80 : 0x10000;
            std::memcpy(bytes.data() + 60, &lfanew, 4);
        }
        const QString path = dir.filePath(QString::asprintf("f%05d.exe", i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            Fail("cannot write a sample file");
        paths << path;
    }
    return paths;
}

// The pane's lines for `paths`, as mzdump and the window write them.
int ExpectedLines(const QStringList& paths) {
    int lines = 0;
    for (const QString& path : paths) {
        mz::VectorLines report;
        mz::InspectFile(path.toStdString(), report);
        lines += 1 + static_cast<int>(report.lines.size());
    }
    return lines;
}

// Sends a drag and a drop of `paths` to the pane, as the window system does.
void Drop(TForm1& form, const QStringList& paths, QMimeData& data) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at(250, 250);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    if (!drop.isAccepted())
        Fail("the window refused the drop");
}

// Runs the event loop until the pane holds `lines` lines.
void WaitForLines(TForm1& form, int lines) {
    QTextDocument* document = form.RichEdit1->document();
    if (document->blockCount() >= lines)
        return;
    QEventLoop loop;
    QObject::connect(document, &QTextDocument::blockCountChanged, &loop, [&](int count) {
        if (count >= lines)
            loop.quit();
    });
    loop.exec();
}

// Times the pane's repaints.
class PaintClock : public QObject {
public:
    std::vector<qint64> paints;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            paints.push_back(clock.nsecsElapsed());
        return false;
    }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void DropAgainstMzdump(const QString& mzdump) {
    constexpr int kFiles = 1000;
    constexpr int kRuns = 5;
    QTemporaryDir dir;
    const QStringList paths = MakeFiles(dir, kFiles);
    const int lines = ExpectedLines(paths);

    std::vector<double> mzdumpMs;
    for (int run = 0; run < kRuns; ++run) {
        QProcess process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer clock;
        clock.start();
        process.start(mzdump, paths);
        if (!process.waitForFinished(60000))
            Fail("mzdump did not finish");
        mzdumpMs.push_back(clock.nsecsElapsed() / 1e6);
        const QByteArray out = process.readAllStandardOutput();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
            out.count('\n') != lines)
            Fail("mzdump failed or printed other lines");
    }

    TForm1 form;
    form.show();
    QApplication::processEvents();
    PaintClock paints;
    form.RichEdit1->viewport()->installEventFilter(&paints);
    std::vector<double> windowMs, gapMs;
    for (int run = 0; run < kRuns; ++run) {
        form.Button4->click();
        QApplication::processEvents();
        paints.paints.clear();
        QMimeData data;
        paints.clock.start();
        Drop(form, paths, data);
        WaitForLines(form, lines);
        const qint64 end = paints.clock.nsecsElapsed();
        // Until the last lines are drawn.
        QApplication::processEvents();
        windowMs.push_back(end / 1e6);
        qint64 last = 0, gap = 0;
        for (qint64 at : paints.paints) {
            gap = std::max(gap, at - last);
            last = at;
        }
        gap = std::max(gap, end - last);
        gapMs.push_back(gap / 1e6);
        if (form.RichEdit1->document()->blockCount() != lines)
            Fail("the pane holds other lines than mzdump printed");
    }
    // The pane must say exactly what mzdump says.
    QProcess process;
    process.start(mzdump, paths);
    process.waitForFinished(60000);
    if (QString::fromUtf8(process.readAllStandardOutput()).chopped(1) !=
        form.RichEdit1->toPlainText())
        Fail("the pane's text differs from mzdump's output");

    const double mz = Median(mzdumpMs), window = Median(windowMs);
    std::printf("drop of %d files (%d lines): window %.1f ms (%.1f us a file), mzdump %.1f ms "
                "(%.1f us a file, one process), window/mzdump %.1fx; longest time between two "
                "repaints during the drop %.1f ms (median of %d runs)\n",
                kFiles, lines, window, window * 1000 / kFiles, mz, mz * 1000 / kFiles, window / mz,
                Median(gapMs), kRuns);
}

// Fills the pane with `reports` reports, one drop or one inspection at a
// time, and measures memory and "Очистка".
void Memory(int reports, const QString& way, bool widen) {
    QTemporaryDir dir;
    const QStringList distinct = MakeFiles(dir, 4);
    QStringList paths;
    for (int i = 0; i < reports; ++i)
        paths << distinct[i % distinct.size()];
    const int lines = ExpectedLines(paths);

    TForm1 form;
    form.show();
    QApplication::processEvents();
    malloc_trim(0);
    const long before = ResidentKiB();

    QElapsedTimer clock;
    clock.start();
    if (way == "drop") {
        QMimeData data;
        Drop(form, paths, data);
        WaitForLines(form, lines);
    } else {
        for (const QString& path : paths) {
            form.InspectChosenFile(path);
            QApplication::processEvents(); // as between two clicks
        }
    }
    QApplication::processEvents();
    const double fillMs = clock.nsecsElapsed() / 1e6;
    if (form.RichEdit1->document()->blockCount() != lines)
        Fail("the pane holds other lines than expected");
    const long full = ResidentKiB();
    // A new width makes Qt's plain-text layout give every line a layout
    // object (QPlainTextDocumentLayout relayouts the whole document).
    long widened = full;
    if (widen) {
        form.resize(form.width() + 40, form.height());
        QApplication::processEvents();
        widened = ResidentKiB();
    }

    clock.restart();
    form.Button4->click();
    const double clickMs = clock.nsecsElapsed() / 1e6;
    QApplication::processEvents();
    const double clearMs = clock.nsecsElapsed() / 1e6;
    if (!form.RichEdit1->document()->isEmpty())
        Fail("the pane is not empty after clearing");
    const long cleared = ResidentKiB();
    malloc_trim(0);
    const long trimmed = ResidentKiB();

    std::printf("%d reports by %s (%d lines, filled in %.0f ms): %.0f bytes a line", reports,
                qPrintable(way), lines, fillMs, (full - before) * 1024.0 / lines);
    if (widen)
        std::printf(", %.0f once the window is widened", (widened - before) * 1024.0 / lines);
    std::printf("; RSS %ld KiB before, %ld KiB full, %ld KiB after clearing (%+ld KiB), %ld KiB "
                "after a further malloc_trim; clearing %.1f ms in the click, %.1f ms until idle\n",
                before, widened, cleared, cleared - before, trimmed, clickMs, clearMs);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    SetUpApplication(application);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 4 && arguments[1] == "--memory") {
        Memory(arguments[2].toInt(), arguments[3], arguments.value(4) == "widen");
        return 0;
    }
    if (arguments.size() != 2)
        Fail("usage: bench_drop MZDUMP");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    DropAgainstMzdump(arguments[1]);
    const QStringList panes[] = {{"1000", "drop"},   {"10000", "drop"}, {"100000", "drop"},
                                 {"10000", "click"}, {"1000", "click"}, {"10000", "drop", "widen"}};
    for (const QStringList& pane : panes) {
        QProcess self;
        self.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        self.start(QApplication::applicationFilePath(), QStringList{"--memory"} + pane);
        if (!self.waitForFinished(-1) || self.exitStatus() != QProcess::NormalExit ||
            self.exitCode() != 0)
            Fail("a memory run failed");
        std::fputs(self.readAllStandardOutput().constData(), stdout);
    }
    return 0;
}

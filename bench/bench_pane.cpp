// What one more report costs the pane as it fills up.

#include "Application.h"
#include "Main.h"
#include "PaneLines.h"
#include "Report.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

mz::IMAGE_DOS_HEADER WindowsHeader() {
    mz::IMAGE_DOS_HEADER header;
    std::memset(&header, 0, sizeof header);
    header.e_magic = 0x5A4D;
    header.e_lfarlc = 0x40;
    header.e_lfanew = 0x80;
    return header;
}

// The lines of one inspection, the chosen-file line and a full report,
// made once so that only the pane's work is measured.
std::vector<std::string> OneReport() {
    QTemporaryFile file;
    if (!file.open() || !file.resize(4096))
        qFatal("cannot make the sample file");
    const std::string path = file.fileName().toStdString();
    mz::VectorLines lines;
    lines.Append(mz::kChosenFileLabel + path);
    mz::ReportHeader(WindowsHeader(), path, lines);
    return lines.lines;
}

void AppendReport(benchmark::State& state) {
    TForm1 form;
    form.show();
    QApplication::processEvents();
    const std::vector<std::string> report = OneReport();
    // One PaneLines per report, as the window makes one per inspection.
    auto append = [&] {
        PaneLines pane(*form.RichEdit1);
        for (const std::string& line : report)
            pane.Append(line);
    };
    for (int64_t i = 0; i < state.range(0); ++i)
        append();
    QApplication::processEvents();

    for (auto _ : state) {
        append();
        // Let the pane lay out and paint what it received, as it would
        // between two clicks.
        QApplication::processEvents();
    }
    state.counters["lines_before"] = static_cast<double>(state.range(0) * report.size());
}

BENCHMARK(AppendReport)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    SetUpApplication(application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Time from Enter in the file dialog to the report drawn in the pane, and to
// a drawn box, for each choice of a fresh window: the first against later ones.
//
//   first_choice [runs] [choices]   starts itself `runs` times for each of the
//                                   two cases, interleaved, and prints figures
//
// Each child is the program's own window in a folder of files of 84 types
// (its dialog lists them, a type's description and icon each): it
// opens the dialog `choices` times, types a name and presses Enter, and
// reports, for each choice, the monotonic time from that Enter to the first
// paint of the pane after the report reached it ("report"), or to the first
// paint of the reader's box, which it then dismisses ("box"). A child that
// missed either stops the benchmark. Run it on a display (X11:
// scripts/with-display.sh x11 -- build/bench/first_choice).

#include "Application.h"
#include "Main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A user reads the list before typing.
constexpr int kReadingMs = 400;
constexpr int kGiveUpMs = 20000;

// A folder such as a user's downloads or a source tree: files of many types.
void MakeFolder(const QString& folder) {
    QByteArray header(64, '\0');
    header[0] = 'M';
    header[1] = 'Z';
    header[60] = 0x40;
    const char* const others[] = {
        "README.md",   "CMakeLists.txt", "LICENSE",   "Makefile",  "run.sh",
        "build.ninja", "notes.txt",      "a.c",       "a.cpp",     "a.h",
        "a.hpp",       "a.py",           "a.rs",      "a.go",      "a.java",
        "a.js",        "a.ts",           "a.rb",      "a.pl",      "a.php",
        "a.lua",       "a.json",         "a.yaml",    "a.toml",    "a.ini",
        "a.xml",       "a.html",         "a.css",     "a.svg",     "a.png",
        "a.jpg",       "a.gif",          "a.bmp",     "a.ico",     "a.webp",
        "a.tiff",      "a.pdf",          "a.ps",      "a.odt",     "a.docx",
        "a.xlsx",      "a.pptx",         "a.csv",     "a.zip",     "a.tar",
        "a.gz",        "a.xz",           "a.bz2",     "a.7z",      "a.rar",
        "a.deb",       "a.rpm",          "a.iso",     "a.mp3",     "a.ogg",
        "a.flac",      "a.wav",          "a.mp4",     "a.mkv",     "a.avi",
        "a.ttf",       "a.otf",          "a.so",      "a.o",       "a.a",
        "a.jar",       "a.dll",          "a.msi",     "a.bat",     "a.com",
        "a.sys",       "a.lnk",          "a.desktop", "a.service", "a.patch",
        "a.diff",      "a.log",          "a.sql",     "a.db",      "a.tex",
        "a.bib",       "a.po",           "a.qm",      "a.ui"};
    for (const char* name : others) {
        QFile file(folder + '/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write("x\n") != 2)
            std::exit(1);
    }
    for (const char* name : {"chosen.exe", "refused.exe"}) {
        QFile file(folder + '/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(header + QByteArray(200, '\0')) != 264)
            std::exit(1);
    }
    // Refused at open: no write bit, which binds root too.
    if (::chmod(QFile::encodeName(folder + "/refused.exe").constData(), 0444) != 0)
        std::exit(1);
}

class Child : public QObject {
public:
    Child(TForm1& form, bool box, int choices) : form_(form), box_(box), choices_(choices) {
        qApp->installEventFilter(this);
    }

    void Next() {
        if (int(figures_.size()) == choices_) {
            QApplication::quit();
            return;
        }
        phase_ = Phase::Dialog;
        linesBefore_ = form_.RichEdit1->document()->blockCount();
        QTimer::singleShot(0, form_.Button3, &QAbstractButton::click);
        QTimer::singleShot(kReadingMs, this, &Child::Type);
        QTimer::singleShot(kGiveUpMs, this, [this, at = figures_.size()] {
            if (figures_.size() == at)
                std::exit(2);
        });
    }

    const std::vector<double>& Figures() const { return figures_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || phase_ != Phase::Waiting)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        const bool reportDrawn = !box_ && widget == form_.RichEdit1->viewport() &&
                                 form_.RichEdit1->document()->blockCount() > linesBefore_ + 20;
        auto* message = qobject_cast<QMessageBox*>(widget->window());
        const bool boxDrawn = box_ && message && widget->objectName() == "qt_msgbox_label";
        if (reportDrawn || boxDrawn) {
            figures_.push_back(clock_.nsecsElapsed() / 1e6);
            phase_ = Phase::Idle;
            if (message)
                QTimer::singleShot(50, message, &QDialog::accept);
            QTimer::singleShot(300, this, &Child::Next);
        }
        return false;
    }

private:
    enum class Phase { Idle, Dialog, Waiting };

    void Type() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            std::exit(3);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        name->setFocus();
        name->setText(box_ ? "refused.exe" : "chosen.exe");
        phase_ = Phase::Waiting;
        clock_.start();
        QTest::keyClick(name, Qt::Key_Return);
    }

    TForm1& form_;
    const bool box_;
    const int choices_;
    Phase phase_ = Phase::Idle;
    int linesBefore_ = 0;
    QElapsedTimer clock_;
    std::vector<double> figures_;
};

int RunChild(int argc, char** argv) {
    const bool box = std::strcmp(argv[2], "box") == 0;
    const int choices = std::atoi(argv[3]);
    QApplication application(argc, argv);
    SetUpApplication(application);
    TForm1 form;
    Form1 = &form;
    form.show();
    Child child(form, box, choices);
    QTimer::singleShot(500, &child, &Child::Next);
    const int code = QApplication::exec();
    Form1 = nullptr;
    if (code != 0 || int(child.Figures().size()) != choices)
        return 1;
    for (double ms : child.Figures())
        std::printf("%.3f\n", ms);
    return 0;
}

// One child in `folder`; its figures, or empty if it failed.
std::vector<double> RunOnce(const char* kind, int choices, const QString& folder) {
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char self[] = "/proc/self/exe";
    char child[] = "--child";
    std::string count = std::to_string(choices);
    char* args[] = {self, child, const_cast<char*>(kind), count.data(), nullptr};
    // The dialog opens in the working folder.
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder);
    pid_t pid;
    const bool spawned = posix_spawn(&pid, self, &actions, nullptr, args, environ) == 0;
    QDir::setCurrent(before);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    char buffer[256];
    ssize_t got;
    while (spawned && (got = read(out[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, got);
    close(out[0]);
    int status = 0;
    if (!spawned || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {};
    std::vector<double> figures;
    for (const QString& line : QString::fromStdString(said).split('\n', Qt::SkipEmptyParts))
        figures.push_back(line.toDouble());
    if (int(figures.size()) != choices)
        return {};
    return figures;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::strcmp(argv[1], "--child") == 0)
        return RunChild(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    const int choices = argc > 2 ? std::max(2, std::atoi(argv[2])) : 10;
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    MakeFolder(folder.path());
    const char* const kinds[] = {"report", "box"};
    std::vector<std::vector<double>> byChoice[2];
    for (auto& kind : byChoice)
        kind.resize(choices);
    for (int run = 0; run < runs; ++run) {
        for (int kind = 0; kind < 2; ++kind) {
            const std::vector<double> figures = RunOnce(kinds[kind], choices, folder.path());
            if (figures.empty()) {
                std::fprintf(stderr, "a %s child failed or missed a paint\n", kinds[kind]);
                return 1;
            }
            for (int choice = 0; choice < choices; ++choice)
                byChoice[kind][choice].push_back(figures[choice]);
        }
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("Enter to drawn, median over %d fresh windows (platform %s):\n", runs,
                platform ? platform : "default");
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<double> later;
        for (int choice = 1; choice < choices; ++choice)
            later.insert(later.end(), byChoice[kind][choice].begin(), byChoice[kind][choice].end());
        std::printf("  %-6s first choice %.1f ms (max %.1f), second %.1f ms, choice %d %.1f ms, "
                    "all later %.1f ms\n",
                    kinds[kind], Median(byChoice[kind][0]),
                    *std::max_element(byChoice[kind][0].begin(), byChoice[kind][0].end()),
                    Median(byChoice[kind][1]), choices, Median(byChoice[kind][choices - 1]),
                    Median(later));
    }
    return 0;
}

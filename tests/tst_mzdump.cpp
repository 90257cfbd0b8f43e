// mzdump, run as a user would run it, against the window it must agree with.

#include "Application.h"
#include "Fixtures.h"
#include "Main.h"
#include "ModalDriver.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixtures;

namespace {

// The report's texts, as the window shows them.
const QString kChosen = "Выбрали файл - ";
const QString kReaderFailed = "Ошибка ReadDosHeader";
const QString kLength = "Длина файла = ";
const QString kNotExe = "Это не *.exe файл";
const QString kDos = "Скорее всего,это DOS *.exe файл";
const QString kWindows = "Вероятно это  Win  *.exe файл";

struct Run {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Run Finish(QProcess& process) {
    if (!process.waitForFinished(30000))
        qFatal("mzdump did not finish");
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

Run Mzdump(const QStringList& arguments, const QByteArray& input = {},
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(MZDUMP_PATH, arguments);
    if (!process.waitForStarted())
        qFatal("mzdump did not start");
    process.write(input);
    process.closeWriteChannel();
    return Finish(process);
}

// For names that are not valid UTF-8, which QProcess cannot pass: bash turns
// printf escapes (\351) into the bytes.
Run MzdumpWithRawName(const QStringList& options, const QString& escapedName) {
    QProcess process;
    const QStringList script = {"-c", "exec \"$0\" \"${@:2}\" \"$(printf \"$1\")\"", MZDUMP_PATH,
                                escapedName};
    process.start("bash", script + options);
    return Finish(process);
}

// A header whose every word differs, so that any field taken from the wrong
// place shows; the three fields the verdict reads are set as asked.
QByteArray DistinctHeader(std::uint16_t lfarlc, std::uint32_t lfanew) {
    QByteArray bytes(64, '\0');
    for (int offset = 2; offset < 60; offset += 2)
        Put16(bytes, offset, static_cast<std::uint16_t>(0xA100 + offset));
    Put16(bytes, kMagic, 0x5A4D);
    Put16(bytes, kLfarlc, lfarlc);
    Put32(bytes, kLfanew, lfanew);
    return bytes;
}

std::uint16_t WordAt(const QByteArray& bytes, int offset) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// The text report's field lines by field name ("e_res[2]", "e_lfanew", ...),
// as the values they print.
QMap<QString, quint32> FieldsOf(const QStringList& report) {
    QMap<QString, quint32> fields;
    for (const QString& line : report) {
        const int equals = line.indexOf(" = ");
        if (equals != 10)
            continue;
        QString name = line.left(equals).trimmed();
        if (name == "_lfanew")
            name = "e_lfanew";
        bool ok = false;
        fields.insert(name, line.mid(equals + 3).toUInt(&ok, 16));
        if (!ok)
            qFatal("not a field line: %s", qPrintable(line));
    }
    return fields;
}

// Splits mzdump's text output into one report per file (chosen-file line first).
QList<QStringList> Reports(const QByteArray& out) {
    QList<QStringList> reports;
    const QStringList lines = QString::fromUtf8(out).split('\n');
    for (const QString& line : lines) {
        if (line.startsWith(kChosen))
            reports.append(QStringList());
        if (!reports.isEmpty())
            reports.last().append(line);
    }
    if (!reports.isEmpty() && reports.last().last().isEmpty())
        reports.last().removeLast(); // after the final newline
    return reports;
}

QList<QJsonObject> JsonLines(const QByteArray& out) {
    QList<QJsonObject> objects;
    if (!out.endsWith('\n'))
        qFatal("JSON Lines output must end with a newline");
    const QList<QByteArray> lines = out.left(out.size() - 1).split('\n');
    for (const QByteArray& line : lines) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            qFatal("not a JSON object: %s", line.constData());
        objects.append(document.object());
    }
    return objects;
}

// How many opens of a name the reader makes before the length is taken,
// counted by the preloaded library on a file whose verdict needs no length
// (DOS from the header alone).
int OpensBeforeLength(const QString& dosFile) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", OPEN_FAULT_PATH);
    environment.insert("ASAN_OPTIONS",
                       environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    environment.insert("MZ_FAIL_OPEN", dosFile);
    const Run run = Mzdump({dosFile}, {}, environment);
    const QRegularExpressionMatch match =
        QRegularExpression("open_fault: (\\d+)\n").match(QString::fromUtf8(run.err));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// An environment in which the length measurement's first open of `path`
// fails with ENOENT, as when the file vanished after its header was read.
QProcessEnvironment VanishesBeforeLength(const QString& path, int readerOpens) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", OPEN_FAULT_PATH);
    environment.insert("ASAN_OPTIONS",
                       environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    environment.insert("MZ_FAIL_OPEN", path);
    environment.insert("MZ_FAIL_OPEN_AT", QString::number(readerOpens + 1));
    environment.insert("MZ_FAIL_OPEN_ERRNO", QString::number(ENOENT));
    return environment;
}

} // namespace

class TestMzdump : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameLinesAsTheWindow();
    void exitStatus_data();
    void exitStatus();
    void usageErrors_data();
    void usageErrors();
    void reasons_data();
    void reasons();
    void lengthErrorGoesOnToNextFile();
    void jsonAgreesWithText();
    void jsonErrorStages_data();
    void jsonErrorStages();
    void nonUtf8NameRoundTrips();
    void pathShownAsValidUtf8_data();
    void pathShownAsValidUtf8();
    void overlayLowerFileIsNotCopiedUp();
    void namesFromList_data();
    void namesFromList();
    void listIsReadAsNamesArrive_data();
    void listIsReadAsNamesArrive();
    void listThatCannotBeRead_data();
    void listThatCannotBeRead();
    void closedPipeEndsQuietly_data();
    void closedPipeEndsQuietly();
    void writeErrorInRussian_data();
    void writeErrorInRussian();
    void jobsKeepTheOrder_data();
    void jobsKeepTheOrder();
    void workerThatDiesEndsTheRun();
    void versionNamesCopyrightAndLicence();
    void helpAndVersionReportAFailedWrite_data();
    void helpAndVersionReportAFailedWrite();
    void overlongListedNameIsNotHeld_data();
    void overlongListedNameIsNotHeld();
    void parallelRunsKeepRecordsWhole_data();
    void parallelRunsKeepRecordsWhole();

private:
    QTemporaryDir dir;
    QString windows, dos, notExe, empty, readOnly, missing, odd, distinct, dosByLength;
};

void TestMzdump::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    SetUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    windows = QString::fromStdString(WriteFile(dir, "win.exe", MzHeader(0x40, 0x80), 1000));
    dos = QString::fromStdString(WriteFile(dir, "dos.exe", MzHeader(0x40, 0x80), 100));
    notExe = QString::fromStdString(WriteFile(dir, "text.txt", "hello"));
    empty = QString::fromStdString(WriteFile(dir, "empty.exe", ""));
    readOnly = QString::fromStdString(WriteFile(dir, "ro.exe", MzHeader(0x40, 0x80), 1000));
    QVERIFY(::chmod(readOnly.toUtf8().constData(), 0444) == 0);
    missing = dir.filePath("нет.exe");
    odd = QString::fromStdString(WriteFile(dir, "Мой файл <b>&amp;.exe", "MZ"));
    distinct =
        QString::fromStdString(WriteFile(dir, "distinct.exe", DistinctHeader(0x40, 0x200), 0x200));
    dosByLength = QString::fromStdString(
        WriteFile(dir, "negative.exe", DistinctHeader(0x40, 0x80000000), 64));
}

void TestMzdump::sameLinesAsTheWindow() {
    const QStringList files = {windows, dos, notExe, empty, readOnly, missing, odd, windows};
    TForm1 form;
    form.show();
    for (const QString& file : files) {
        const bool fails = file == readOnly || file == missing;
        auto answered = AnswerDialog(file);
        std::shared_ptr<bool> dismissed = fails ? DismissBox() : nullptr;
        form.Button3->click();
        QVERIFY(*answered);
        QVERIFY(!fails || *dismissed);
    }
    const QByteArray pane = form.RichEdit1->toPlainText().toUtf8() + '\n';

    const Run run = Mzdump(files);
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, pane);
}

void TestMzdump::exitStatus_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("firstLine"); // a file's name stands for its chosen-file line

    const QString usage = "Использование: mzdump [ПАРАМЕТР]... [--] ФАЙЛ...";
    QTest::newRow("every report complete") << QStringList{"WIN", "DOS", "TEXT"} << 0 << "WIN";
    QTest::newRow("one reader failure") << QStringList{"WIN", "MISSING"} << 1 << "WIN";
    QTest::newRow("help") << QStringList{"--help"} << 0 << usage;
    QTest::newRow("short help before a file") << QStringList{"-h", "WIN"} << 0 << usage;
    QTest::newRow("version") << QStringList{"--version"} << 0 << "mzdump " MZVIEW_VERSION;
    QTest::newRow("help abbreviated") << QStringList{"--he"} << 0 << usage;
    QTest::newRow("version abbreviated") << QStringList{"--vers"} << 0 << "mzdump " MZVIEW_VERSION;
    QTest::newRow("list abbreviated, - as its name") << QStringList{"--files0=-"} << 0 << "";
    // A JSON line is compared as far as the expected text goes.
    QTest::newRow("option after a name")
        << QStringList{"WIN", "--json"} << 0 << R"({"path":"WIN","header":{"e_magic":23117,)";
    QTest::newRow("-- then a file named -x") << QStringList{"--", "-x"} << 0 << "-x";
    QTest::newRow("a file named -") << QStringList{"-"} << 0 << "-";
}

void TestMzdump::exitStatus() {
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, firstLine);
    // Files called "-x" and "-" in the working directory.
    QTemporaryDir here;
    WriteFile(here, "-x", MzHeader(0x40, 0x40), 64);
    WriteFile(here, "-", MzHeader(0x40, 0x40), 64);
    const QMap<QString, QString> names = {{"WIN", windows},     {"DOS", dos}, {"TEXT", notExe},
                                          {"MISSING", missing}, {"-x", "-x"}, {"-", "-"}};
    QStringList real;
    for (const QString& argument : arguments)
        real << names.value(argument, argument);
    if (names.contains(firstLine))
        firstLine = kChosen + names.value(firstLine);
    const bool json = firstLine.startsWith('{');
    if (json)
        firstLine.replace("WIN", windows);

    QProcess process;
    process.setWorkingDirectory(here.path());
    process.start(MZDUMP_PATH, real);
    process.closeWriteChannel();
    const Run run = Finish(process);
    QCOMPARE(run.code, code);
    const QString first = QString::fromUtf8(run.out).section('\n', 0, 0);
    QCOMPARE(json ? first.left(firstLine.size()) : first, firstLine);
    if (code == 0)
        QCOMPARE(run.err, QByteArray());
}

void TestMzdump::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");

    QTest::newRow("no file") << QStringList{} << "не указан ни один файл";
    QTest::newRow("unknown option") << QStringList{"-x", "WIN"} << "неизвестный параметр -x";
    QTest::newRow("unknown long option")
        << QStringList{"--jsn", "WIN"} << "неизвестный параметр --jsn";
    QTest::newRow("list and names") << QStringList{"--files0-from=-", "WIN"}
                                    << "имена файлов нельзя указывать вместе с --files0-from "
                                       "(первое: WIN)";
    QTest::newRow("list without its name")
        << QStringList{"--files0-from"} << "параметру --files0-from нужно имя списка";
    QTest::newRow("two lists") << QStringList{"--files0-from=a", "--files0-from", "b"}
                               << "параметр --files0-from указан дважды";
    QTest::newRow("an argument to --json")
        << QStringList{"--json=1", "WIN"} << "параметру --json не нужен аргумент";
    QTest::newRow("an argument to an abbreviation")
        << QStringList{"--he=x"} << "параметру --help не нужен аргумент";
    QTest::newRow("unknown option among names")
        << QStringList{"WIN", "--nope"} << "неизвестный параметр --nope";
    QTest::newRow("ambiguous abbreviation")
        << QStringList{"--j", "WIN"} << "неоднозначный параметр --j (подходят: --json, --jobs)";
    QTest::newRow("jobs without a count")
        << QStringList{"-j"} << "параметру --jobs нужно число заданий";
    QTest::newRow("jobs not a number")
        << QStringList{"--jobs=x", "WIN"} << "неверное число заданий: x (нужно целое от 0 до 1024)";
    QTest::newRow("jobs negative") << QStringList{"-j", "-1", "WIN"}
                                   << "неверное число заданий: -1 (нужно целое от 0 до 1024)";
    QTest::newRow("too many jobs") << QStringList{"--jobs", "1025", "WIN"}
                                   << "неверное число заданий: 1025 (нужно целое от 0 до 1024)";
}

// One line naming the problem and one pointing to the help, nothing on
// standard output, status 2.
void TestMzdump::usageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);
    const Run run = Mzdump(arguments);
    QCOMPARE(run.code, 2);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QString::fromUtf8(run.err),
             "mzdump: " + problem + "\nmzdump: Подробнее: mzdump --help\n");
}

void TestMzdump::reasons_data() {
    QTest::addColumn<Refused>("kind");
    QTest::addColumn<QString>("path");  // instead of the fixture's name, where set
    QTest::addColumn<QString>("stage"); // the reader's message names it
    QTest::addColumn<QString>("reason");

    // The whole table of reasons is the core's to test; these show how
    // mzdump presents a refusal at each of the reader's stages.
    QTest::newRow("missing file") << Refused::Missing << QString() << "открытия"
                                  << "файл не найден";
    QTest::newRow("running program's file") << Refused::RunningProgram << QString() << "открытия"
                                            << "файл занят запущенной программой";
    QTest::newRow("read refused") << Refused::Missing << "/proc/self/mem"
                                  << "чтения"
                                  << "ошибка ввода-вывода устройства";
}

void TestMzdump::reasons() {
    QFETCH(Refused, kind);
    QFETCH(QString, path);
    QFETCH(QString, stage);
    QFETCH(QString, reason);

    QTemporaryDir here;
    const RefusedName refused(kind, here);
    if (path.isEmpty())
        path = refused.path();
    const Run run = Mzdump({path});
    if (path == "/proc/self/mem" && run.code == 0)
        QSKIP("this kernel lets a process read address 0 of its own memory");
    QCOMPARE(run.code, 1);
    QCOMPARE(QString::fromUtf8(run.out), "Выбрали файл - " + path + "\nОшибка ReadDosHeader\n");
    QCOMPARE(QString::fromUtf8(run.err),
             "mzdump: ReadDosHeader.Ошибка " + stage + " файла " + path + " (" + reason + ")\n");
}

void TestMzdump::lengthErrorGoesOnToNextFile() {
    const int readerOpens = OpensBeforeLength(odd);
    QVERIFY2(readerOpens > 0, "the preloaded library saw no open of the file");
    const Run run = Mzdump({windows, dos}, {}, VanishesBeforeLength(windows, readerOpens));
    QCOMPARE(run.code, 1);
    QCOMPARE(QString::fromUtf8(run.err),
             QString("mzdump: Ошибка ввода-вывода %1 при обращении к файлу %2 (файл не найден)\n")
                 .arg(ENOENT)
                 .arg(windows));
    const QList<QStringList> reports = Reports(run.out);
    QCOMPARE(reports.size(), 2);
    // The field lines and the empty line stay; no length and no verdict.
    QCOMPARE(reports[0].size(), 1 + 22);
    QCOMPARE(reports[0].last(), QString());
    QCOMPARE(reports[1].size(), 1 + 25);
    QCOMPARE(reports[1].last(), QString(kDos));
}

void TestMzdump::jsonAgreesWithText() {
    const QStringList files = {windows, dos, notExe, empty, odd, distinct, dosByLength};
    const Run text = Mzdump(files);
    const Run json = Mzdump(QStringList{"--json"} + files);
    QCOMPARE(json.code, text.code);
    QCOMPARE(json.err, text.err);
    const QList<QStringList> reports = Reports(text.out);
    const QList<QJsonObject> objects = JsonLines(json.out);
    QCOMPARE(reports.size(), files.size());
    QCOMPARE(objects.size(), files.size());

    const QStringList headerKeys = {"e_magic",    "e_cblp",     "e_cp",     "e_crlc",  "e_cparhdr",
                                    "e_minalloc", "e_maxalloc", "e_ss",     "e_sp",    "e_csum",
                                    "e_ip",       "e_cs",       "e_lfarlc", "e_ovno",  "e_res",
                                    "e_oemid",    "e_oeminfo",  "e_res2",   "e_lfanew"};
    const QMap<QString, QString> verdicts = {
        {"not-exe", kNotExe}, {"dos", kDos}, {"windows", kWindows}};
    for (int i = 0; i < files.size(); ++i) {
        const QStringList& report = reports[i];
        const QJsonObject& object = objects[i];
        QCOMPARE(object.value("path").toString(), files[i]);
        QVERIFY(!object.contains("path_base64"));
        QVERIFY(!object.contains("error"));

        const QJsonObject header = object.value("header").toObject();
        QCOMPARE(QStringList(header.keys()).size(), headerKeys.size());
        const QMap<QString, quint32> fields = FieldsOf(report);
        QCOMPARE(fields.size(), 21);
        for (const QString& key : headerKeys) {
            QVERIFY2(header.contains(key), qPrintable(key));
            if (key == "e_res") {
                const QJsonArray words = header.value(key).toArray();
                QCOMPARE(words.size(), 4);
                for (int w = 0; w < 4; ++w)
                    QCOMPARE(quint32(words[w].toInt()), fields.value(QString("e_res[%1]").arg(w)));
            } else if (key == "e_res2") {
                // Not in the text report: from the file's own bytes.
                QFile file(files[i]);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QByteArray bytes = file.read(64).leftJustified(64, '\0');
                const QJsonArray words = header.value(key).toArray();
                QCOMPARE(words.size(), 10);
                for (int w = 0; w < 10; ++w)
                    QCOMPARE(words[w].toInt(), int(WordAt(bytes, 40 + 2 * w)));
            } else if (key == "e_lfanew") {
                // Signed in JSON; the text shows its 32-bit pattern.
                QCOMPARE(quint32(qint32(header.value(key).toDouble())), fields.value(key));
            } else {
                QCOMPARE(quint32(header.value(key).toInt()), fields.value(key));
            }
        }

        QCOMPARE(object.value("verdict_text").toString(), report.last());
        QCOMPARE(verdicts.value(object.value("verdict").toString()), report.last());
        const int lengthLine = report.indexOf(QRegularExpression("^Длина файла = \\d+$"));
        QCOMPARE(object.contains("length"), lengthLine >= 0);
        if (lengthLine >= 0)
            QCOMPARE(QString::number(object.value("length").toInteger()),
                     report[lengthLine].mid(QString(kLength).size()));
    }
    // Members in the documented order (a parsed object forgets it).
    const QByteArray windowsLine = json.out.left(json.out.indexOf('\n'));
    QStringList order;
    QRegularExpressionMatchIterator keys =
        QRegularExpression("\"([a-z_0-9]+)\":").globalMatch(QString::fromUtf8(windowsLine));
    while (keys.hasNext())
        order << keys.next().captured(1);
    const QStringList documented = QStringList{"path", "header"} + headerKeys +
                                   QStringList{"length", "verdict", "verdict_text"};
    QCOMPARE(order, documented);
    // The negative offset really is negative in JSON.
    QCOMPARE(objects.last().value("header").toObject().value("e_lfanew").toDouble(), -2147483648.0);
}

void TestMzdump::jsonErrorStages_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");

    QTest::newRow("open: missing") << "missing"
                                   << "open" << ENOENT << "файл не найден";
    QTest::newRow("open: read-only") << "readOnly"
                                     << "open" << EACCES << "файл только для чтения";
    QTest::newRow("read") << "/proc/self/mem"
                          << "read" << EIO << "ошибка ввода-вывода устройства";
    QTest::newRow("length") << "vanishes"
                            << "length" << ENOENT << "файл не найден";
}

void TestMzdump::jsonErrorStages() {
    QFETCH(QString, which);
    QFETCH(QString, stage);
    QFETCH(int, error);
    QFETCH(QString, reason);

    QString path = which == "missing" ? missing : which == "readOnly" ? readOnly : which;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (which == "vanishes") {
        path = windows;
        const int readerOpens = OpensBeforeLength(odd);
        QVERIFY(readerOpens > 0);
        environment = VanishesBeforeLength(path, readerOpens);
    }
    const Run text = Mzdump({path}, {}, environment);
    const Run json = Mzdump({"--json", path}, {}, environment);
    if (which == "/proc/self/mem" && json.code == 0)
        QSKIP("this kernel lets a process read address 0 of its own memory");
    QCOMPARE(json.code, 1);
    QCOMPARE(json.err, text.err); // standard error as without --json
    const QList<QJsonObject> objects = JsonLines(json.out);
    QCOMPARE(objects.size(), 1);
    const QJsonObject& object = objects[0];
    QCOMPARE(object.value("path").toString(), path);
    const QJsonObject failure = object.value("error").toObject();
    QCOMPARE(failure.value("stage").toString(), stage);
    QCOMPARE(failure.value("errno").toInt(), error);
    QCOMPARE(failure.value("reason").toString(), reason);
    // The message and reason are exactly what standard error says.
    QCOMPARE("mzdump: " + failure.value("message").toString() + " (" + reason + ")\n",
             QString::fromUtf8(json.err));
    QVERIFY(!object.contains("verdict") && !object.contains("verdict_text") &&
            !object.contains("length"));
    // A reader failure has no header; a failed length keeps it.
    QCOMPARE(object.contains("header"), stage == "length");
    if (stage == "length")
        QCOMPARE(object.value("header").toObject().value("e_lfanew").toInt(), 0x80);
}

void TestMzdump::nonUtf8NameRoundTrips() {
    // "a\xe9b.exe" (Latin-1 e-acute, not UTF-8) beside its U+FFFD namesake,
    // which holds another header: the report must be of the exact bytes.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/a\xe9"
                                                           "b.exe";
    const QByteArray header = MzHeader(0x40, 0x80) + QByteArray(200, '\0');
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, header.constData(), header.size()), ssize_t(header.size()));
    ::close(fd);
    WriteFile(dir, QString::fromUtf8("a\uFFFDb.exe"), "not an executable");

    const QString escaped = dir.path() + "/a\\351b.exe";
    const Run run = MzdumpWithRawName({"--json"}, escaped);
    ::unlink(raw.constData()); // a name QTemporaryDir cannot spell
    QCOMPARE(run.code, 0);
    QCOMPARE(run.err, QByteArray());
    const QList<QJsonObject> objects = JsonLines(run.out);
    QCOMPARE(objects.size(), 1);
    QCOMPARE(objects[0].value("path").toString(), dir.path() + QString::fromUtf8("/a\uFFFDb.exe"));
    QCOMPARE(QByteArray::fromBase64(objects[0].value("path_base64").toString().toLatin1()), raw);
    QCOMPARE(objects[0].value("verdict").toString(), QString("windows"));

    // Each bad byte is one U+FFFD, and well-formed sequences between stay.
    const Run two = MzdumpWithRawName({"--json"}, dir.path() + "/\\342\\202я\\377");
    const QJsonObject missingOne = JsonLines(two.out).value(0);
    QCOMPARE(missingOne.value("path").toString(),
             dir.path() + QString::fromUtf8("/\uFFFD\uFFFDя\uFFFD"));
    QCOMPARE(QByteArray::fromBase64(missingOne.value("path_base64").toString().toLatin1()),
             QFile::encodeName(dir.path()) + "/\xe2\x82"
                                             "\xd1\x8f\xff");
    QCOMPARE(missingOne.value("error").toObject().value("stage").toString(), QString("open"));
}

// The edges of well-formed UTF-8: what passes whole, and what becomes one
// U+FFFD a byte.
void TestMzdump::pathShownAsValidUtf8_data() {
    QTest::addColumn<QString>("escaped"); // printf's escapes for the name's bytes
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("base64");
    QTest::newRow("highest two-byte") << "\\337\\277" << QString::fromUtf8("\u07FF") << false;
    QTest::newRow("lowest three-byte") << "\\340\\240\\200" << QString::fromUtf8("\u0800") << false;
    QTest::newRow("last before surrogates")
        << "\\355\\237\\277" << QString::fromUtf8("\uD7FF") << false;
    QTest::newRow("lowest four-byte")
        << "\\360\\220\\200\\200" << QString::fromUtf8("\U00010000") << false;
    QTest::newRow("highest code point")
        << "\\364\\217\\277\\277" << QString::fromUtf8("\U0010FFFF") << false;
    QTest::newRow("overlong two-byte") << "\\300\\257" << QString::fromUtf8("\uFFFD\uFFFD") << true;
    QTest::newRow("overlong three-byte")
        << "\\340\\237\\277" << QString::fromUtf8("\uFFFD\uFFFD\uFFFD") << true;
    QTest::newRow("surrogate") << "\\355\\240\\200" << QString::fromUtf8("\uFFFD\uFFFD\uFFFD")
                               << true;
    QTest::newRow("above the highest code point")
        << "\\364\\220\\200\\200" << QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD") << true;
    QTest::newRow("cut short at the end")
        << "\\342\\202" << QString::fromUtf8("\uFFFD\uFFFD") << true;
    QTest::newRow("lead byte that never starts one")
        << "\\370\\210\\200\\200\\200" << QString::fromUtf8("\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD")
        << true;
}

void TestMzdump::pathShownAsValidUtf8() {
    QFETCH(QString, escaped);
    QFETCH(QString, shown);
    QFETCH(bool, base64);
    QTemporaryDir dir;
    const Run run = MzdumpWithRawName({"--json"}, dir.path() + "/x" + escaped);
    const QJsonObject object = JsonLines(run.out).value(0);
    QCOMPARE(object.value("path").toString(), dir.path() + "/x" + shown);
    QCOMPARE(object.contains("path_base64"), base64);
    QCOMPARE(object.value("error").toObject().value("reason").toString(),
             QString::fromUtf8("файл не найден"));
}

// Text and JSON alike read the file of an overlay's lower layer without the
// kernel copying it up, which any open for writing would do.
void TestMzdump::overlayLowerFileIsNotCopiedUp() {
    QTemporaryDir dir;
    const OverlayFile overlay(dir, MzHeader(0x40, 0x80), 1 << 20);
    if (!overlay.mounted())
        QSKIP("cannot mount an overlay here (needs root)");
    const Run text = Mzdump({overlay.path()});
    QCOMPARE(text.code, 0);
    QVERIFY(text.out.contains("Длина файла = 1048576\n\nВероятно это  Win  *.exe файл\n"));
    const Run json = Mzdump({"--json", overlay.path()});
    QCOMPARE(json.code, 0);
    QCOMPARE(JsonLines(json.out).value(0).value("length").toInt(), 1048576);
    QCOMPARE(overlay.copiedUp(), QStringList());
}

void TestMzdump::namesFromList_data() {
    QTest::addColumn<QString>("from"); // "-" for standard input, else a list file
    QTest::addColumn<bool>("finalNul");
    QTest::newRow("standard input") << "-" << true;
    QTest::newRow("standard input, last name without NUL") << "-" << false;
    QTest::newRow("list file") << "list" << true;
}

void TestMzdump::namesFromList() {
    QFETCH(QString, from);
    QFETCH(bool, finalNul);
    const QString newline = QString::fromStdString(WriteFile(dir, "two\nlines.exe", "MZ"));
    const QStringList names = {windows, newline, missing, odd, dos};
    QByteArray list;
    for (const QString& name : names)
        list += name.toUtf8() + '\0';
    if (!finalNul)
        list.chop(1);
    const QString listFile = dir.filePath("names.list");
    if (from != "-") {
        QFile file(listFile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(list) == list.size());
    }
    const QString option = "--files0-from=" + (from == "-" ? from : listFile);

    for (const QString& format : {QString(), QString("--json")}) {
        const QStringList options = format.isEmpty() ? QStringList() : QStringList{format};
        const Run given = Mzdump(options + names);
        const Run listed = Mzdump(options + QStringList{option}, from == "-" ? list : QByteArray());
        QCOMPARE(listed.code, given.code);
        QCOMPARE(listed.out, given.out);
        QCOMPARE(listed.err, given.err);
        QCOMPARE(given.code, 1); // the missing file
    }
    const QList<QStringList> reports = Reports(Mzdump({option}, list).out);
    QCOMPARE(reports.size(), names.size());
    QCOMPARE(reports[1].first(), kChosen + newline.section('\n', 0, 0));
    QCOMPARE(reports[1].value(1), QString("lines.exe")); // the name's own newline
    QCOMPARE(reports[1].last(), QString(kDos));
}

void TestMzdump::listIsReadAsNamesArrive_data() {
    QTest::addColumn<QString>("jobs");
    QTest::newRow("-j 1") << "1";
    QTest::newRow("-j 4") << "4";
}

void TestMzdump::listIsReadAsNamesArrive() {
    QFETCH(QString, jobs);
    QProcess process;
    process.start(MZDUMP_PATH, {"-j", jobs, "--files0-from=-"});
    QVERIFY(process.waitForStarted());
    // One name, and the list stays open: its report must come without waiting
    // for the rest.
    process.write(windows.toUtf8() + '\0');
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains(kWindows.toUtf8()) && clock.elapsed() < 10000 &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    QVERIFY2(out.contains(kWindows.toUtf8()), out.constData());
    QCOMPARE(process.state(), QProcess::Running);
    QCOMPARE(out.count('\n'), 26);

    // An empty name is an entry of its own: no such file.
    process.write(QByteArray(1, '\0') + dos.toUtf8() + '\0');
    process.closeWriteChannel();
    const Run rest = Finish(process);
    QCOMPARE(rest.code, 1);
    QCOMPARE(QString::fromUtf8(rest.err),
             QString("mzdump: ReadDosHeader.Ошибка открытия файла  (файл не найден)\n"));
    const QList<QStringList> reports = Reports(rest.out);
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports[0], QStringList({kChosen, kReaderFailed}));
    QCOMPARE(reports[1].first(), kChosen + dos);
}

void TestMzdump::listThatCannotBeRead_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "missing.list"
                             << "не удалось открыть список файлов %1 (файл не найден)";
    QTest::newRow("a folder") << "."
                              << "ошибка чтения списка файлов %1 (это папка, а не файл)";
}

// Not a usage error: the run starts, and says in Russian why it read no names.
void TestMzdump::listThatCannotBeRead() {
    QFETCH(QString, list);
    QFETCH(QString, message);
    const QString path = dir.filePath(list);
    const Run run = Mzdump({"--files0-from=" + path});
    QCOMPARE(run.code, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(QString::fromUtf8(run.err), "mzdump: " + message.arg(path) + "\n");
}

void TestMzdump::closedPipeEndsQuietly_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("jobs");
    for (const QString& jobs : {QString("1"), QString("8")}) {
        QTest::addRow("text, -j %s", qPrintable(jobs)) << "--" << jobs;
        QTest::addRow("JSON, -j %s", qPrintable(jobs)) << "--json" << jobs;
    }
}

void TestMzdump::closedPipeEndsQuietly() {
    QFETCH(QString, format);
    QFETCH(QString, jobs);
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many << windows;
    QProcess shell;
    const QStringList arguments = {
        "-c",        "\"$0\" \"$@\" | head -n 3; echo \"status ${PIPESTATUS[0]}\"",
        MZDUMP_PATH, "-j",
        jobs,        format};
    shell.start("bash", arguments + many);
    QVERIFY(shell.waitForFinished(30000));
    const QStringList out = QString::fromUtf8(shell.readAllStandardOutput()).split('\n');
    QCOMPARE(out.size(), 5);
    QVERIFY2(out[0].contains(windows), qPrintable(out[0]));
    // Neither a message nor death by a signal (which the shell shows as 128+).
    QCOMPARE(out[3], QString("status 1"));
    QCOMPARE(shell.readAllStandardError(), QByteArray());
}

void TestMzdump::writeErrorInRussian_data() {
    QTest::addColumn<QString>("jobs");
    QTest::newRow("-j 1") << "1";
    QTest::newRow("-j 8") << "8";
}

void TestMzdump::writeErrorInRussian() {
    QFETCH(QString, jobs);
    QStringList files;
    for (int i = 0; i < 200; ++i)
        files << windows << dos;
    QProcess process;
    process.setStandardOutputFile("/dev/full"); // every write: no space left
    process.start(MZDUMP_PATH, QStringList{"-j", jobs} + files);
    const Run run = Finish(process);
    QCOMPARE(run.code, 1);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.startsWith("mzdump: ошибка записи в стандартный вывод (") && err.endsWith(")\n") &&
                 err.count('\n') == 1,
             qPrintable(err));
    // Wholly Russian after the program's name: no word of the C library's English.
    QVERIFY2(!err.mid(7).contains(QRegularExpression("[A-Za-z]")), qPrintable(err));
}

void TestMzdump::jobsKeepTheOrder_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("listed"); // names from --files0-from=- rather than arguments
    QTest::addColumn<QString>("jobs");
    for (const QString& jobs : {QString("8"), QString("0")}) {
        QTest::addRow("text, arguments, -j %s", qPrintable(jobs)) << "text" << false << jobs;
        QTest::addRow("JSON, arguments, -j %s", qPrintable(jobs)) << "--json" << false << jobs;
        QTest::addRow("text, list, -j %s", qPrintable(jobs)) << "text" << true << jobs;
        QTest::addRow("JSON, list, -j %s", qPrintable(jobs)) << "--json" << true << jobs;
    }
}

// Standard output and standard error into one pipe: with several workers the
// bytes are those of -j 1, each file's record followed by its refusal line,
// file after file as given.
void TestMzdump::jobsKeepTheOrder() {
    QFETCH(QString, format);
    QFETCH(bool, listed);
    QFETCH(QString, jobs);
    QTemporaryDir here;
    const QString folder = here.filePath("folder.exe");
    QVERIFY(QDir().mkdir(folder));
    const QStringList kinds = {windows, missing, dos, notExe, readOnly, odd, folder, empty};
    const QStringList options = format == "text" ? QStringList() : QStringList{format};
    auto merged = [](const QStringList& arguments, const QByteArray& input) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(MZDUMP_PATH, arguments);
        process.write(input);
        process.closeWriteChannel();
        return Finish(process);
    };
    QMap<QString, QByteArray> alone; // each kind's output, run by itself
    for (const QString& kind : kinds)
        alone[kind] = merged(options + QStringList{kind}, {}).out;

    // A refused file's record comes first, whole, then its line.
    const QString refusal =
        "mzdump: ReadDosHeader.Ошибка открытия файла " + missing + " (файл не найден)\n";
    if (format == "text") {
        QCOMPARE(QString::fromUtf8(alone[missing]),
                 "Выбрали файл - " + missing + "\nОшибка ReadDosHeader\n" + refusal);
    } else {
        const QString json = QString::fromUtf8(alone[missing]);
        QVERIFY2(json.startsWith("{\"path\":") && json.endsWith("}\n" + refusal), qPrintable(json));
    }

    QStringList names;
    QByteArray list, expected;
    for (int i = 0; i < 600; ++i) {
        // Runs of the same kind, and refusals among them, at shifting places.
        const QString& name = kinds[(i / (1 + i % 3)) % kinds.size()];
        names << name;
        list += name.toUtf8() + '\0';
        expected += alone[name];
    }
    const QStringList given = listed ? QStringList{"--files0-from=-"} : names;
    const QByteArray input = listed ? list : QByteArray();
    const Run one = merged(QStringList{"-j", "1"} + options + given, input);
    const Run many = merged(QStringList{"--jobs=" + jobs} + options + given, input);
    QCOMPARE(one.code, 1);
    QCOMPARE(many.code, 1);
    QVERIFY(one.out == expected);
    QVERIFY(many.out == one.out);
}

// A worker killed in the middle: the run says so and fails, rather than
// waiting for it or leaving its files out unsaid.
void TestMzdump::workerThatDiesEndsTheRun() {
    QProcess process;
    process.start(MZDUMP_PATH, {"-j", "2", "--files0-from=-"});
    QVERIFY(process.waitForStarted());
    process.write(windows.toUtf8() + '\0');
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (!out.contains(kWindows.toUtf8()) && clock.elapsed() < 10000) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    QVERIFY2(out.contains(kWindows.toUtf8()), out.constData());
    const QString pid = QString::number(process.processId());
    QFile children("/proc/" + pid + "/task/" + pid + "/children");
    if (!children.open(QIODevice::ReadOnly))
        QSKIP("this kernel does not list a process's children");
    const QList<QByteArray> workers = children.readAll().trimmed().split(' ');
    QCOMPARE(workers.size(), 2);
    QVERIFY(::kill(workers[0].toInt(), SIGKILL) == 0);
    QByteArray more;
    for (int i = 0; i < 100; ++i)
        more += dos.toUtf8() + '\0';
    process.write(more);
    process.closeWriteChannel();
    const Run rest = Finish(process);
    QCOMPARE(rest.code, 1);
    QVERIFY2(rest.err.endsWith("mzdump: рабочий процесс неожиданно завершился\n"),
             rest.err.constData());
}

void TestMzdump::versionNamesCopyrightAndLicence() {
    const Run run = Mzdump({"--version"});
    QCOMPARE(run.code, 0);
    QCOMPARE(QString::fromUtf8(run.out),
             QString("mzdump " MZVIEW_VERSION "\n"
                     "Copyright (C) 2026 The mzview authors\n"
                     "Лицензия MIT (Expat) <https://opensource.org/licenses/MIT>.\n"
                     "Это свободная программа: её можно изменять и распространять.\n"
                     "НИКАКИХ ГАРАНТИЙ не предоставляется.\n"));
    QCOMPARE(run.err, QByteArray());
}

void TestMzdump::helpAndVersionReportAFailedWrite_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << "--help";
    QTest::newRow("-h") << "-h";
    QTest::newRow("--version") << "--version";
}

void TestMzdump::helpAndVersionReportAFailedWrite() {
    QFETCH(QString, option);
    QProcess process;
    process.setStandardOutputFile("/dev/full");
    process.start(MZDUMP_PATH, {option});
    const Run run = Finish(process);
    QCOMPARE(run.code, 1);
    QCOMPARE(
        QString::fromUtf8(run.err),
        QString("mzdump: ошибка записи в стандартный вывод (на устройстве не осталось места)\n"));
}

void TestMzdump::overlongListedNameIsNotHeld_data() {
    QTest::addColumn<qint64>("length");
    // PATH_MAX is 4096: a name of that length is still held whole (the
    // system refuses it itself); one byte more is cut.
    QTest::newRow("PATH_MAX bytes") << qint64(4096);
    QTest::newRow("one byte more") << qint64(4097);
    QTest::newRow("200 MB") << qint64(200) * 1000 * 1000;
}

namespace {

// mzdump --files0-from=- over a list whose first name is `start` followed by
// 'a' up to `length` bytes, then `next`; the list goes through a pipe as
// mzdump reads it, and the run's peak memory is taken from the kernel.
struct ListedRun {
    int code = -1;
    long peakKiB = 0;
    QByteArray out, err;
};

ListedRun RunWithListedName(const QByteArray& start, qint64 length, const QByteArray& next) {
    ListedRun run;
    QTemporaryDir here;
    const QByteArray outName = QFile::encodeName(here.filePath("out"));
    const QByteArray errName = QFile::encodeName(here.filePath("err"));
    int input[2];
    if (::pipe(input) != 0)
        return run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::close(input[0]);
        ::close(input[1]);
        const int out = ::open(outName.constData(), O_WRONLY | O_CREAT, 0600);
        const int err = ::open(errName.constData(), O_WRONLY | O_CREAT, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execl(MZDUMP_PATH, MZDUMP_PATH, "--files0-from=-", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    const QByteArray chunk(1 << 20, 'a');
    bool written = ::write(input[1], start.constData(), start.size()) == start.size();
    for (qint64 left = length - start.size(); written && left > 0; left -= chunk.size()) {
        const qsizetype n = qsizetype(qMin<qint64>(left, chunk.size()));
        written = ::write(input[1], chunk.constData(), n) == n;
    }
    const QByteArray rest = '\0' + next + '\0';
    written = written && ::write(input[1], rest.constData(), rest.size()) == rest.size();
    ::close(input[1]);
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !written || !WIFEXITED(status))
        return run;
    run.code = WEXITSTATUS(status);
    run.peakKiB = usage.ru_maxrss;
    QFile out(QFile::decodeName(outName)), err(QFile::decodeName(errName));
    if (out.open(QIODevice::ReadOnly) && err.open(QIODevice::ReadOnly)) {
        run.out = out.readAll();
        run.err = err.readAll();
    }
    return run;
}

} // namespace

// Its peak memory, against a run over a short name, shows whether the name
// was held.
void TestMzdump::overlongListedNameIsNotHeld() {
    QFETCH(qint64, length);
    // "Я" (two bytes) across the 64th, so that the cut falls inside a character.
    const QByteArray start = "/" + QByteArray(62, 'a') + "Я";
    const ListedRun shortName = RunWithListedName(start, start.size(), dos.toUtf8());
    const ListedRun run = RunWithListedName(start, length, dos.toUtf8());
    QCOMPARE(shortName.code, 1);
    QCOMPARE(run.code, 1);
    QVERIFY2(run.peakKiB < shortName.peakKiB + 16 * 1024,
             qPrintable(QString("%1 KiB against %2 KiB").arg(run.peakKiB).arg(shortName.peakKiB)));

    const QList<QStringList> reports = Reports(run.out);
    QCOMPARE(reports.size(), 2);
    const QString shown = length > 4096 ? QString::fromUtf8("/" + QByteArray(62, 'a')) +
                                              QString("…[%1 байт]").arg(length)
                                        : QString::fromUtf8(start + QByteArray(length - 65, 'a'));
    QCOMPARE(reports[0], QStringList({kChosen + shown, kReaderFailed}));
    QCOMPARE(QString::fromUtf8(run.err), "mzdump: ReadDosHeader.Ошибка открытия файла " + shown +
                                             " (слишком длинное имя файла)\n");
    QCOMPARE(reports[1].first(), kChosen + dos);
    QCOMPARE(reports[1].last(), QString(kDos));
}

void TestMzdump::parallelRunsKeepRecordsWhole_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("into"); // a pipe, or a file shared by all the runs
    // A refusal's line on standard error comes after its record: with a
    // refused name among the files, records and error lines alternate.
    QTest::addColumn<bool>("refusals");
    for (const QString& format : {QString("text"), QString("--json")}) {
        QTest::addRow("%s, pipe", qPrintable(format)) << format << "pipe" << false;
        QTest::addRow("%s, shared file (>)", qPrintable(format)) << format << ">" << false;
        QTest::addRow("%s, appended file (>>)", qPrintable(format)) << format << ">>" << false;
        QTest::addRow("%s, pipe, with refusals", qPrintable(format)) << format << "pipe" << true;
        QTest::addRow("%s, shared file (>), with refusals", qPrintable(format))
            << format << ">" << true;
    }
}

// Fifteen runs at once, each with far more than a pipe keeps whole in one
// write: what they write together must be their records, each whole.
void TestMzdump::parallelRunsKeepRecordsWhole() {
    QFETCH(QString, format);
    QFETCH(QString, into);
    QFETCH(bool, refusals);
    QStringList kinds = {windows, dos, notExe, odd};
    if (refusals)
        kinds << missing;
    const QStringList options = format == "text" ? QStringList() : QStringList{format};
    // Each file's record, and the refusal line, as one run alone gives them.
    QList<QByteArray> records;
    QByteArray refusalLine;
    for (const QString& file : kinds) {
        const Run alone = Mzdump(options + QStringList{file});
        records << alone.out;
        if (!alone.err.isEmpty())
            refusalLine = alone.err;
    }
    QCOMPARE(!refusalLine.isEmpty(), refusals);

    const int runs = 8, perRun = 6000;
    QTemporaryDir here;
    QFile names(here.filePath("names"));
    QVERIFY(names.open(QIODevice::WriteOnly));
    for (int i = 0; i < perRun; ++i)
        names.write(kinds[i % kinds.size()].toUtf8() + '\0');
    names.close();
    const QString out = here.filePath("out"), err = here.filePath("err");
    const QString one = "\"$0\" " + options.join(' ') + " --files0-from=\"$1\"";
    QString script;
    if (into == "pipe")
        script = QString("for i in $(seq %1); do %2 & done 2>&1 | cat >\"$2\"; wait").arg(runs);
    else if (into == ">")
        script = QString("(for i in $(seq %1); do %2 & done; wait) >\"$2\" 2>&1").arg(runs);
    else
        script = QString("for i in $(seq %1); do %2 >>\"$2\" 2>>\"$3\" & done; wait").arg(runs);
    script = script.arg(one);
    QProcess shell;
    shell.start("bash", {"-c", script, MZDUMP_PATH, names.fileName(), out, err});
    QVERIFY(shell.waitForFinished(120000));
    QCOMPARE(shell.exitCode(), 0);

    QFile written(out), errors(err);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QByteArray all = written.readAll();
    if (errors.open(QIODevice::ReadOnly))
        all += errors.readAll();
    // Take record after record off the front; anything else is a torn record.
    QMap<int, int> counts;
    qsizetype at = 0;
    int refused = 0;
    while (at < all.size()) {
        int which = -1;
        for (int k = 0; k < records.size() && which < 0; ++k)
            if (QByteArrayView(all).sliced(at).startsWith(records[k]))
                which = k;
        if (which >= 0) {
            ++counts[which];
            at += records[which].size();
        } else if (refusals && QByteArrayView(all).sliced(at).startsWith(refusalLine)) {
            ++refused;
            at += refusalLine.size();
        } else {
            QFAIL(qPrintable("not a whole record at byte " + QString::number(at) + ": " +
                             QString::fromUtf8(all.mid(at, 200))));
        }
    }
    for (int k = 0; k < records.size(); ++k)
        QCOMPARE(counts.value(k), runs * perRun / int(records.size()));
    QCOMPARE(refused, refusals ? runs * perRun / int(records.size()) : 0);
}

QTEST_MAIN(TestMzdump)
#include "tst_mzdump.moc"

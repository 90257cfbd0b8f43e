// Every refusal's box says why: the reader's exact message as the box's text
// and the reason under it, driven through the real dialog, drop and box. The
// core's own tests hold every kind of refused name; here the window shows
// them, chosen alone or dropped among others.

#include "Application.h"
#include "Fixtures.h"
#include "Main.h"
#include "ModalDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

using namespace fixtures;

class TestBoxes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refusalSaysWhy_data();
    void refusalSaysWhy();
};

void TestBoxes::initTestCase() {
    SetUpApplication(*qobject_cast<QApplication*>(QCoreApplication::instance()));
}

void TestBoxes::refusalSaysWhy_data() {
    QTest::addColumn<Refused>("kind");
    // "chosen" in the dialog, "dropped alone", or "dropped among files": twice,
    // then a file, ticking the box's check box.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only, chosen") << Refused::ReadOnly << "chosen"
                                       << "файл только для чтения";
    QTest::newRow("read-only, dropped among files") << Refused::ReadOnly << "dropped among files"
                                                    << "файл только для чтения";
    // The dialog goes into a folder named in it: folders come by drops.
    QTest::newRow("folder, dropped alone") << Refused::Directory << "dropped alone"
                                           << "это папка, а не файл";
    QTest::newRow("folder, dropped among files") << Refused::Directory << "dropped among files"
                                                 << "это папка, а не файл";
}

void TestBoxes::refusalSaysWhy() {
    QFETCH(Refused, kind);
    QFETCH(QString, how);
    QFETCH(QString, reason);
    const bool dropped = how != "chosen";
    const bool several = how == "dropped among files";
    QTemporaryDir dir;
    const RefusedName refused(kind, dir);
    const QString path = refused.path();
    const QString after = QString::fromStdString(WriteFile(dir, "после.exe", "MZ"));

    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::Critical;
    bool checkBox = !several;
    auto dismissed = WhenModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        informative = box->informativeText();
        icon = box->icon();
        checkBox = box->checkBox() != nullptr;
        if (box->checkBox())
            box->checkBox()->setChecked(true);
        box->button(QMessageBox::Ok)->click();
    });
    if (dropped) {
        QMimeData data;
        if (several)
            data.setUrls(
                {QUrl::fromLocalFile(path), QUrl::fromLocalFile(path), QUrl::fromLocalFile(after)});
        else
            data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(250, 250), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(form.RichEdit1, &enter);
        QDropEvent drop(QPointF(250, 250), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.RichEdit1, &drop);
        QVERIFY(drop.isAccepted());
    } else {
        auto answered = AnswerDialog(path);
        form.Button3->click();
        QVERIFY(*answered);
    }
    QTRY_VERIFY(*dismissed);
    QCOMPARE(text, "ReadDosHeader.Ошибка открытия файла " + path);
    QCOMPARE(informative, "Причина: " + reason);
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(checkBox, several);

    QStringList expected = {"Выбрали файл - " + path, "Ошибка ReadDosHeader"};
    if (several) {
        // Silenced: the second refusal's box goes into the pane.
        expected << "Выбрали файл - " + path << "ReadDosHeader.Ошибка открытия файла " + path
                 << "Причина: " + reason << "Ошибка ReadDosHeader"
                 << "Выбрали файл - " + after;
        QTRY_COMPARE(form.RichEdit1->toPlainText().split('\n').size(), expected.size() + 23);
    }
    const QStringList lines = form.RichEdit1->toPlainText().split('\n');
    if (!several)
        QTRY_COMPARE(form.RichEdit1->toPlainText().split('\n'), expected);
    QCOMPARE(lines.mid(0, expected.size()), expected);
    if (several)
        QCOMPARE(lines.last(), QString("Скорее всего,это DOS *.exe файл"));
}

// Qt's dialog keeps its history in the user's configuration; keep it away
// from the real one before the application exists.
int main(int argc, char* argv[]) {
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    TestBoxes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_boxes.moc"

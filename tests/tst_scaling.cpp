// The window at twice the size, as on a high-density screen.

#include "Application.h"
#include "Fixtures.h"
#include "Main.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace fixtures;

class TestScaling : public QObject {
    Q_OBJECT

private slots:
    void layoutAndRenderingAtTwice();
};

void TestScaling::layoutAndRenderingAtTwice() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.devicePixelRatioF(), 2.0);

    // Logical geometry as designed; only the pixels double.
    QCOMPARE(form.size(), QSize(496, 392));
    QCOMPARE(form.Panel1->geometry(), QRect(0, 0, 496, 97));
    QCOMPARE(form.Panel2->geometry(), QRect(0, 97, 496, 295));
    QCOMPARE(form.RichEdit1->geometry(), QRect(1, 1, 494, 293));
    QCOMPARE(form.Button3->geometry(), QRect(16, 24, 81, 25));
    QCOMPARE(form.Button4->geometry(), QRect(120, 24, 81, 25));

    QTemporaryDir dir;
    form.InspectChosenFile(
        QString::fromStdString(WriteFile(dir, "scaled.exe", MzHeader(0x40, 0x80), 4096)));
    QCoreApplication::processEvents();
    const QPixmap shot = form.grab();
    QCOMPARE(shot.devicePixelRatio(), 2.0);
    QCOMPARE(shot.size(), QSize(992, 784));
    // Drawn at full density: single device pixels differ inside the text, which
    // a 1x picture blown up would never show (its pixels come in 2x2 blocks).
    const QImage pane = shot.toImage().copy(QRect(QPoint(2, 2 * 97 + 2), QSize(400, 300)));
    int oddEdges = 0;
    for (int y = 0; y + 1 < pane.height(); y += 2)
        for (int x = 0; x + 1 < pane.width(); x += 2)
            if (pane.pixel(x, y) != pane.pixel(x + 1, y))
                ++oddEdges;
    QVERIFY2(oddEdges > 100, qPrintable(QString::number(oddEdges)));
    if (qEnvironmentVariableIsSet("MZVIEW_SCREENSHOT"))
        shot.save(qEnvironmentVariable("MZVIEW_SCREENSHOT"));
}

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetUpApplication(application);
    TestScaling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling.moc"

// The window at twice the size, as on a high-density screen.

#include "Application.h"
#include "Fixtures.h"
#include "Main.h"
#include "Placement.h"

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

using namespace fixtures;

class TestScaling : public QObject {
    Q_OBJECT

private slots:
    void layoutAndRenderingAtTwice();
    void wholeFrameOnScreen();
    void placementRule_data();
    void placementRule();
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

// A 1280x1024 screen: 640x512 at twice the size, too small for the window at
// the place it was designed for.
void TestScaling::wholeFrameOnScreen() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect available = form.screen()->availableGeometry();
    QCOMPARE(available.size(), QSize(640, 512));
    QTRY_VERIFY(available.contains(form.frameGeometry()));
    // Moved in just enough: to the left until its right edge is on the
    // screen; 103 down from the top still fits.
    QTRY_COMPARE(form.frameGeometry().right(), available.right());
    QCOMPARE(form.frameGeometry().top(), available.top() + 103);
}

void TestScaling::placementRule_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("expected");
    const QRect screen(0, 0, 1280, 1024);
    QTest::newRow("fits: stays") << QRect(189, 103, 500, 400) << screen << QPoint(189, 103);
    QTest::newRow("fits exactly") << QRect(780, 624, 500, 400) << screen << QPoint(780, 624);
    QTest::newRow("right edge off") << QRect(189, 103, 1200, 400) << screen << QPoint(80, 103);
    QTest::newRow("bottom edge off") << QRect(189, 103, 500, 1000) << screen << QPoint(189, 24);
    QTest::newRow("at twice the size")
        << QRect(189, 103, 500, 400) << QRect(0, 0, 640, 512) << QPoint(140, 103);
    QTest::newRow("larger than the screen: top left on it")
        << QRect(189, 103, 1500, 1200) << screen << QPoint(0, 0);
    QTest::newRow("panel at the top")
        << QRect(189, 10, 500, 400) << QRect(0, 30, 1280, 994) << QPoint(189, 30);
    QTest::newRow("off the left and top") << QRect(-50, -20, 500, 400) << screen << QPoint(0, 0);
    QTest::newRow("second screen to the right")
        << QRect(1469, 103, 1000, 400) << QRect(1280, 0, 1920, 1080) << QPoint(1469, 103);
    QTest::newRow("second screen, right edge off")
        << QRect(2469, 103, 1000, 400) << QRect(1280, 0, 1920, 1080) << QPoint(2200, 103);
}

void TestScaling::placementRule() {
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, expected);
    QCOMPARE(FramePositionOnScreen(frame, available), expected);
}

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    // The offscreen platform with one 1280x1024 screen.
    QTemporaryDir config;
    QFile screens(config.filePath("screens.json"));
    if (!screens.open(QIODevice::WriteOnly) ||
        screens.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280,)"
                      R"( "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") <
            0)
        qFatal("cannot write the screen configuration");
    screens.close();
    // On X11 the test's runner gives a screen of that size, with a window
    // manager. Qt 6.4 on Wayland sizes the window at twice the size one
    // pixel larger, and cannot place it: that run is an offscreen one.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    SetUpApplication(application);
    TestScaling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling.moc"

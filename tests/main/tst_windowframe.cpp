// The main window's stored geometry on a real window system, where the window manager puts a
// frame around the window: Left, Top, Width and Height are those of the frame.
#include "MainFixture.h"

#include "data/Config.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace corvane;
using namespace corvane::test;

class TestWindowFrame : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void storedFrameStaysOverStarts();
    void closingWritesTheFrame();
    void oversizedStoredSizeFitsTheScreen();

private:
    // Starts the program and shows the main window until its frame is on screen.
    bool showFramed(ShopRun& run);
};

void TestWindowFrame::init()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server with a window manager: tests/with-x11.sh runs this test under "
              "xvfb-run with openbox");
}

bool TestWindowFrame::showFramed(ShopRun& run)
{
    if (!run.start()) return false;
    MainWindow& window = run.main();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    // The window manager frames the window a moment after it appears.
    return QTest::qWaitFor([&] { return !window.windowHandle()->frameMargins().isNull(); }, 10000);
}

// Start, then close with no change, three times: the four values stay as they were and the
// frame on screen has the stored place and size each time.
void TestWindowFrame::storedFrameStaysOverStarts()
{
    ShopRun run;
    run.writeIni(QStringLiteral("[Corvane]\nLeft=100\nTop=80\nHeight=560\nWidth=800\n"));
    for (int cycle = 1; cycle <= 3; ++cycle) {
        QVERIFY2(showFramed(run), "the main window got no frame");
        MainWindow& window = run.main();
        QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry(), QRect(100, 80, 800, 560), 5000);
        QVERIFY(window.geometry().width() < 800);
        QVERIFY(window.geometry().height() < 560);
        QVERIFY(window.close());
        const Config config(run.folder());
        QCOMPARE(config.left(), 100);
        QCOMPARE(config.top(), 80);
        QCOMPARE(config.height(), 560);
        QCOMPARE(config.width(), 800);
        run.program.reset();
    }
}

// A window the user moved and resized writes the frame it has when it closes.
void TestWindowFrame::closingWritesTheFrame()
{
    ShopRun run;
    run.writeIni(QStringLiteral("[Corvane]\nLeft=100\nTop=80\nHeight=560\nWidth=800\n"));
    QVERIFY2(showFramed(run), "the main window got no frame");
    MainWindow& window = run.main();
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry(), QRect(100, 80, 800, 560), 5000);

    window.move(150, 120);
    window.resize(700, 500);
    QTRY_COMPARE_WITH_TIMEOUT(window.geometry().size(), QSize(700, 500), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().topLeft(), QPoint(150, 120), 5000);
    const QRect frame = window.frameGeometry();
    QVERIFY(frame.width() > 700 && frame.height() > 500);
    QVERIFY(window.close());
    const Config config(run.folder());
    QCOMPARE(config.left(), 150);
    QCOMPARE(config.top(), 120);
    QCOMPARE(config.height(), frame.height());
    QCOMPARE(config.width(), frame.width());
}

// A hand-edited corvane.ini asks for a window far larger than any screen: it opens as large as
// the screen can show, and closing it by the title bar ends the program's event loop and writes
// the frame it had.
void TestWindowFrame::oversizedStoredSizeFitsTheScreen()
{
    ShopRun run;
    run.writeIni(QStringLiteral("[Corvane]\nLeft=0\nTop=0\nWidth=99999\nHeight=2147483647\n"));
    QVERIFY(run.start());
    const QRect desktop = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    QRect shownFrame;
    bool framed = false;
    // The window is closed as the window manager closes it, once it stands framed on screen;
    // an event loop that does not end fails the test instead of hanging it.
    QTimer::singleShot(0, [&] {
        MainWindow& window = run.main();
        framed =
            QTest::qWaitForWindowExposed(&window) &&
            QTest::qWaitFor([&] { return !window.windowHandle()->frameMargins().isNull(); }, 10000);
        shownFrame = window.frameGeometry();
        window.windowHandle()->close();
    });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(99); });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(run.program->run(), 0);
    QVERIFY2(clock.elapsed() < 20000, "closing did not end the program at once");
    QVERIFY2(framed, "the main window got no frame");
    QVERIFY2(desktop.contains(shownFrame),
             qPrintable(QStringLiteral("frame %1,%2 %3x%4 beyond the desktop %5x%6")
                            .arg(shownFrame.x())
                            .arg(shownFrame.y())
                            .arg(shownFrame.width())
                            .arg(shownFrame.height())
                            .arg(desktop.width())
                            .arg(desktop.height())));
    const Config config(run.folder());
    QCOMPARE(config.left(), shownFrame.x());
    QCOMPARE(config.top(), shownFrame.y());
    QCOMPARE(config.width(), shownFrame.width());
    QCOMPARE(config.height(), shownFrame.height());
}

QTEST_MAIN(TestWindowFrame)
#include "tst_windowframe.moc"

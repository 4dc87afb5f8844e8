#include "about/AppearingLabel.h"
#include "about/FileVersion.h"
#include "about/StarField.h"
#include "main/MainFixture.h"

#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace corvane;
using namespace corvane::test;

namespace {

// Makes a folder the whole search for `corvane`: it becomes the working directory or the only
// folder of PATH, and nothing else is searched but the test's own folder (which holds none).
class SearchScope
{
public:
    SearchScope() : m_oldPath(qgetenv("PATH")), m_oldCurrent(QDir::currentPath())
    {
        qputenv("PATH", m_empty.path().toLocal8Bit());
    }
    ~SearchScope()
    {
        qputenv("PATH", m_oldPath);
        QDir::setCurrent(m_oldCurrent);
    }
    void usePath(const QString& dir)
    {
        qputenv("PATH", (m_empty.path() + ':' + dir).toLocal8Bit());
    }

private:
    QTemporaryDir m_empty;
    QByteArray m_oldPath;
    QString m_oldCurrent;
};

bool copyAs(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::ExeOwner);
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/corvane"));
    }

    void fileVersion_data();
    void fileVersion();
    void versionFoundOnSearch_data();
    void versionFoundOnSearch();
    void layout();
    void everyOpeningReplaysBothLabels();
    void closingMidSlideStopsBothLabels();
    void aboutItemOpensModalWindow();
};

void TestAbout::fileVersion_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("version");
    QTest::newRow("the program") << QStringLiteral(CORVANE_EXECUTABLE)
                                 << QStringLiteral(CORVANE_VERSION);
    QTest::newRow("another build") << QStringLiteral(CORVANE_PROBE) << QStringLiteral("9.8.7.6");
    QTest::newRow("ELF without stamp") << QCoreApplication::applicationFilePath() << QString();
    QTest::newRow("missing") << QStringLiteral("/nonexistent/corvane") << QString();
    QTest::newRow("folder") << QDir::tempPath() << QString();
    QTest::newRow("truncated") << QStringLiteral("truncated") << QString();
    QTest::newRow("text") << QStringLiteral("text") << QString();
}

void TestAbout::fileVersion()
{
    QFETCH(QString, file);
    QFETCH(QString, version);
    QTemporaryDir dir;
    if (file == QLatin1String("truncated")) {
        // The headers are there, the sections they point at are not.
        QFile whole(QStringLiteral(CORVANE_EXECUTABLE));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.read(whole.size() / 2);
        file = dir.filePath(QStringLiteral("corvane"));
        QFile cut(file);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes);
    } else if (file == QLatin1String("text")) {
        file = dir.filePath(QStringLiteral("corvane"));
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("#!/bin/sh\n# CorvaneFileVersion=1.2.3.4\n");
    }
    QCOMPARE(readFileVersion(file), version);
}

void TestAbout::versionFoundOnSearch_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("shown");
    QTest::newRow("working directory") << QStringLiteral("cwd") << QStringLiteral("Ver 9.8.7.6");
    QTest::newRow("PATH") << QStringLiteral("path") << QStringLiteral("Ver 9.8.7.6");
    QTest::newRow("nowhere") << QString() << QStringLiteral("Ver ");
}

void TestAbout::versionFoundOnSearch()
{
    QFETCH(QString, where);
    QFETCH(QString, shown);
    ShopRun run;
    QVERIFY(run.start());
    SearchScope scope;
    QTemporaryDir bin;
    QVERIFY(copyAs(QStringLiteral(CORVANE_PROBE), bin.filePath(QStringLiteral("corvane"))));
    if (where == QLatin1String("cwd"))
        QDir::setCurrent(bin.path());
    else if (where == QLatin1String("path"))
        scope.usePath(bin.path());
    else
        QDir::setCurrent(run.shop.dir());

    AboutWindow* about = run.main().aboutWindow;
    QVERIFY(about);
    about->show();
    QTRY_VERIFY(about->AppearingLabel2->hasArrived());
    QCOMPARE(about->AppearingLabel2->text(), shown);
    QCOMPARE(about->AppearingLabel2->accessibleName(), shown);
    // The text is never cut: the label is at least as wide as its text.
    QVERIFY(about->AppearingLabel2->width() >=
            about->AppearingLabel2->fontMetrics().horizontalAdvance(shown));
    QVERIFY(about->AppearingLabel2->geometry().right() < about->Panel1->width());
    about->OKButton->click();
}

void TestAbout::layout()
{
    ShopRun run;
    QVERIFY(run.start());
    AboutWindow* about = run.main().aboutWindow;
    about->show();
    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    QCOMPARE(about->size(), QSize(269, 218));
    QCOMPARE(about->minimumSize(), about->maximumSize());
    QVERIFY(
        !(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(about->Starfield1->geometry(), QRect(0, 0, 269, 218));
    QCOMPARE(about->Panel1->geometry(), QRect(56, 24, 165, 85));
    QCOMPARE(about->OKButton->geometry(), QRect(96, 188, 75, 25));
    QCOMPARE(about->AppearingLabel1->home(), QPoint(4, 1));
    QCOMPARE(about->AppearingLabel1->size(), QSize(154, 60));
    QCOMPARE(about->AppearingLabel2->home(), QPoint(44, 64));
    QCOMPARE(about->AppearingLabel1->font().pixelSize(), 16);
    QVERIFY(about->AppearingLabel1->font().bold());
    QCOMPARE(about->AppearingLabel2->font().pixelSize(), 13);
    QCOMPARE(about->AppearingLabel1->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(about->AppearingLabel2->palette().color(QPalette::WindowText), QColor(0, 255, 255));
    QTRY_VERIFY(about->AppearingLabel1->hasArrived());
    QCOMPARE(about->AppearingLabel1->text().split(QLatin1Char('\n')).size(), 3);
    QVERIFY(about->AppearingLabel1->text().startsWith(QStringLiteral("Corvane\n")));
    // Three lines of 16 pixels fit the label's 60.
    const QFontMetrics metrics(about->AppearingLabel1->font());
    QVERIFY(metrics.lineSpacing() * 3 <= 60);
    for (const QString& line : about->AppearingLabel1->text().split(QLatin1Char('\n')))
        QVERIFY2(metrics.horizontalAdvance(line) <= 154, qPrintable(line));
    for (QWidget* w : about->findChildren<QWidget*>())
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    about->OKButton->click();
}

void TestAbout::everyOpeningReplaysBothLabels()
{
    ShopRun run;
    QVERIFY(run.start());
    AboutWindow* about = run.main().aboutWindow;
    AppearingLabel* first = about->AppearingLabel1;
    AppearingLabel* second = about->AppearingLabel2;

    for (int opening = 1; opening <= 2; ++opening) {
        about->show();
        QVERIFY(about->Starfield1->isActive());
        QVERIFY(first->isVisible());
        QVERIFY(first->isSliding());
        QVERIFY(first->x() > first->home().x()); // starts at the panel's right edge
        QVERIFY(!second->isVisible());
        // Watch every step of the first label: the second stays hidden until it has arrived.
        bool secondSeenEarly = false;
        QTimer watcher;
        watcher.setInterval(1);
        connect(&watcher, &QTimer::timeout, [&] {
            if (!first->hasArrived() && second->isVisible()) secondSeenEarly = true;
        });
        watcher.start();
        const int starSteps = about->Starfield1->steps();
        QTRY_VERIFY(first->hasArrived());
        QCOMPARE(first->pos(), first->home());
        QTRY_VERIFY(second->hasArrived());
        watcher.stop();
        QVERIFY(!secondSeenEarly);
        QVERIFY(second->isVisible());
        QCOMPARE(second->pos(), second->home());
        QVERIFY(about->Starfield1->steps() > starSteps);

        about->OKButton->click();
        QVERIFY(!about->isVisible());
        QVERIFY(!about->Starfield1->isActive());
        QVERIFY(!second->isVisible());
        const int still = about->Starfield1->steps();
        QTest::qWait(3 * StarField::Period);
        QCOMPARE(about->Starfield1->steps(), still);
    }
}

// Closed while the name is still sliding: nothing goes on behind the hidden window, and the
// next opening starts from the beginning.
void TestAbout::closingMidSlideStopsBothLabels()
{
    ShopRun run;
    QVERIFY(run.start());
    AboutWindow* about = run.main().aboutWindow;
    about->show();
    QVERIFY(about->AppearingLabel1->isSliding());
    about->reject();
    QVERIFY(!about->AppearingLabel1->isSliding());
    QTest::qWait(60 * AppearingLabel::Period);
    QVERIFY(!about->AppearingLabel1->hasArrived());
    QVERIFY(about->AppearingLabel2->isHidden());
    QVERIFY(about->AppearingLabel2->text().isEmpty());

    about->show();
    QVERIFY(about->AppearingLabel1->isSliding());
    QVERIFY(about->AppearingLabel2->isHidden());
    QTRY_VERIFY(about->AppearingLabel2->hasArrived());
    about->OKButton->click();
}

void TestAbout::aboutItemOpensModalWindow()
{
    ShopRun run;
    QVERIFY(run.start());
    AboutWindow* about = run.main().aboutWindow;
    bool wasModal = false;
    QString shown;
    QTimer::singleShot(0, about, [&] {
        wasModal = about->isModal() && QApplication::activeModalWidget() == about;
        QTimer* poll = new QTimer(about);
        connect(poll, &QTimer::timeout, about, [&, poll] {
            if (!about->AppearingLabel2->hasArrived()) return;
            shown = about->AppearingLabel2->text();
            poll->deleteLater();
            about->OKButton->click();
        });
        poll->start(10);
    });
    run.main().AboutItem->trigger();
    QVERIFY(wasModal);
    QVERIFY(shown.startsWith(QStringLiteral("Ver ")));
    QVERIFY(!about->isVisible());
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"

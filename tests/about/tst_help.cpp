#include "about/HelpWindow.h"
#include "data/FileNames.h"
#include "main/MainFixture.h"
#include "reports/designer/ReportDesigner.h"
#include "reports/windows/ReportComponent.h"

#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

using namespace corvane;
using namespace corvane::test;

namespace {

QString built(const QString& name)
{
    return QStringLiteral(CORVANE_BUILD_DIR "/") + name;
}

bool copyTo(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
        if (HelpWindow* w = helpWindow()) w->close();
    }

    void missingHelpFileNamesItsPath_data();
    void missingHelpFileNamesItsPath();
    void corvaneHelpOpensWelcome_data();
    void corvaneHelpOpensWelcome();
    void reportHelpOpensContent();
    void reportHelpBeforeAnyLayout();
    void designerHelpOverTheDesigner();
    void unreadableHelpFile();
    void topicsAndNavigation();
    void collectionLivesInCache();
};

void TestHelp::missingHelpFileNamesItsPath_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("file");
    QTest::newRow("Corvane Help") << QStringLiteral("HelpItem") << QStringLiteral("Corvane.qch");
    QTest::newRow("Report Help") << QStringLiteral("ReportHelpItem")
                                 << QStringLiteral("qrduser.qch");
}

void TestHelp::missingHelpFileNamesItsPath()
{
    QFETCH(QString, item);
    QFETCH(QString, file);
    ShopRun run;
    QVERIFY(run.start());
    QAction* action = run.main().findChild<QAction*>(item);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(ui::shownMessages().value(0),
             QStringLiteral("Can't Find Help File\n") + run.folder() + file);
    QVERIFY(!helpWindow() || !helpWindow()->isVisible());
}

void TestHelp::corvaneHelpOpensWelcome_data()
{
    QTest::addColumn<QString>("place"); // where Corvane.qch lies, from the program folder
    QTest::newRow("beside the program") << QStringLiteral("Corvane.qch");
    QTest::newRow("other letter case") << QStringLiteral("CORVANE.QCH");
    QTest::newRow("installed") << QStringLiteral("../share/corvane/Corvane.qch");
}

void TestHelp::corvaneHelpOpensWelcome()
{
    QFETCH(QString, place);
    ShopRun run;
    const QString bin = run.folder() + QStringLiteral("bin/");
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(copyTo(built(QStringLiteral("Corvane.qch")), bin + place));
    QVERIFY(run.start(bin));
    run.main().HelpItem->trigger();
    QVERIFY2(ui::shownMessages().isEmpty(), qPrintable(ui::shownMessages().join('|')));
    HelpWindow* help = helpWindow();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->currentPage().scheme(), QStringLiteral("qthelp"));
    QCOMPARE(help->currentPage().fileName(), QStringLiteral("welcome.htm"));
    QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("Welcome to Corvane")));
    QVERIFY(help->windowTitle().startsWith(QStringLiteral("Corvane Help")));
}

void TestHelp::reportHelpOpensContent()
{
    ShopRun run;
    QVERIFY(copyTo(built(QStringLiteral("qrduser.qch")), run.folder() + "qrduser.qch"));
    QVERIFY(run.start());
    QCOMPARE(run.main().Report1->HelpFile, run.folder() + QStringLiteral("qrduser.qch"));
    run.main().ReportHelpItem->trigger();
    QVERIFY2(ui::shownMessages().isEmpty(), qPrintable(ui::shownMessages().join('|')));
    HelpWindow* help = helpWindow();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->currentPage().fileName(), QStringLiteral("content.htm"));

    // Other windows show a topic of their own through the same window.
    QVERIFY(showHelpFile(&run.main(), run.main().Report1->HelpFile, QStringLiteral("content.htm")));
    QCOMPARE(helpWindow(), help);
    QVERIFY(!showHelpFile(&run.main(), run.main().Report1->HelpFile, QStringLiteral("nowhere")));
    QVERIFY(ui::shownMessages().value(0).contains(QStringLiteral("has no topic nowhere")));
}

// With the configured database missing no layout is applied and the report component names no
// guide: Report Help still finds the one beside the program.
void TestHelp::reportHelpBeforeAnyLayout()
{
    ShopRun run;
    run.writeIni(QStringLiteral("[Corvane]\nDatabaseFile=missing.mdb\n"));
    QVERIFY(copyTo(built(QStringLiteral("qrduser.qch")), run.folder() + "qrduser.qch"));
    QVERIFY(run.start());
    QVERIFY(run.main().Report1->HelpFile.isEmpty());
    ui::clearShownMessages();
    run.main().ReportHelpItem->trigger();
    QVERIFY2(ui::shownMessages().isEmpty(), qPrintable(ui::shownMessages().join('|')));
    QCOMPARE(helpWindow()->currentPage().fileName(), QStringLiteral("content.htm"));
}

// Help in the report designer, opened by Edit Report, shows the guide's contents in a help
// window that the modal designer does not block.
void TestHelp::designerHelpOverTheDesigner()
{
    ShopRun run;
    QVERIFY(copyTo(built(QStringLiteral("qrduser.qch")), run.folder() + "qrduser.qch"));
    QVERIFY(run.start());
    bool seen = false;
    QString page;
    QWidget* owner = nullptr;
    QWidget* designer = nullptr;
    QTimer::singleShot(0, [&] {
        designer = qobject_cast<ReportDesigner*>(QApplication::activeModalWidget());
        if (!designer) return;
        seen = true;
        static_cast<ReportDesigner*>(designer)->HelpAction->trigger();
        if (HelpWindow* help = helpWindow(); help && help->isVisible()) {
            page = help->currentPage().fileName();
            owner = help->parentWidget();
        }
        designer->close();
    });
    run.main().EditReportItem->trigger();
    QVERIFY(seen);
    QVERIFY2(ui::shownMessages().isEmpty(), qPrintable(ui::shownMessages().join('|')));
    QCOMPARE(page, QStringLiteral("content.htm"));
    QCOMPARE(owner, designer); // under the modal designer, so not blocked by it
}

void TestHelp::unreadableHelpFile()
{
    ShopRun run;
    QFile bad(run.folder() + QStringLiteral("Corvane.qch"));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a help file");
    bad.close();
    QVERIFY(run.start());
    QVERIFY(!showCorvaneHelp(&run.main(), run.folder()));
    QCOMPARE(ui::shownMessages().value(0), bad.fileName() + QStringLiteral(" is no help file."));
}

void TestHelp::topicsAndNavigation()
{
    ShopRun run;
    QVERIFY(copyTo(built(QStringLiteral("Corvane.qch")), run.folder() + "Corvane.qch"));
    QVERIFY(run.start());
    QVERIFY(showCorvaneHelp(&run.main(), run.folder()));
    HelpWindow* help = helpWindow();
    const QUrl welcome = help->currentPage();

    // The contents list every page of the guide under the start page.
    QHelpContentModel* contents = help->engine()->contentModel();
    QTRY_VERIFY(contents->rowCount() > 0);

    // Every link of the start page leads to a page of the help file.
    const QStringList pages = {QStringLiteral("mainwindow.htm"), QStringLiteral("tools.htm"),
                               QStringLiteral("corvanedb.htm")};
    for (const QString& page : pages) {
        const QUrl url = welcome.resolved(QUrl(page));
        QVERIFY2(!help->engine()->fileData(url).isEmpty(), qPrintable(url.toString()));
    }
    help->browser()->setSource(QUrl(QStringLiteral("tools.htm")));
    QCOMPARE(help->currentPage().fileName(), QStringLiteral("tools.htm"));
    QVERIFY(help->browser()->isBackwardAvailable());
    help->browser()->backward();
    QCOMPARE(help->currentPage(), welcome);
    QVERIFY(help->browser()->isForwardAvailable());
}

void TestHelp::collectionLivesInCache()
{
    const QString collection = HelpWindow::collectionFile();
    QVERIFY(collection.startsWith(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
    QVERIFY(!collection.startsWith(QCoreApplication::applicationDirPath()));
}

QTEST_MAIN(TestHelp)
#include "tst_help.moc"

// The benchmark programs, each run to its end on a small shop with few runs per figure: a change
// that breaks one (a figure refused, a shop it cannot build) shows here. Their figures are
// measured on the large shop, not judged here.
#include "common/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane::test;

class TestBenchmarks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void runsToTheEnd_data();
    void runsToTheEnd();

private:
    QTemporaryDir m_cache; // the small shop corvane-bench builds, which the server run copies
};

namespace {

// The small shop: enough lists and tools for every figure, quick to build.
const QStringList smallShop{"--lists", "200", "--tools", "4000", "--runs", "3"};

} // namespace

void TestBenchmarks::initTestCase()
{
    QVERIFY(m_cache.isValid());
}

void TestBenchmarks::runsToTheEnd_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("lastFigure"); // the name of the figure its run ends with
    // In this order: the server run copies the shop corvane-bench built.
    QTest::newRow("corvane-bench")
        << CORVANE_BENCH_PROGRAM << (smallShop + QStringList{"--cache", "{cache}"}) << "memory";
    QTest::newRow("corvane-bench-report")
        << CORVANE_BENCH_REPORT_PROGRAM << QStringList{"--tools", "30", "--runs", "2"}
        << "report_setup_sheet_pdf";
    QTest::newRow("corvane-bench-server")
        << CORVANE_BENCH_SERVER_PROGRAM << (smallShop + QStringList{"--cache", "{cache}"})
        << "memory";
}

void TestBenchmarks::runsToTheEnd()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, lastFigure);
    if (program == QLatin1String(CORVANE_BENCH_SERVER_PROGRAM)) CORVANE_REQUIRE_SERVER();
    arguments.replaceInStrings(QStringLiteral("{cache}"), m_cache.path());

    QProcess bench;
    bench.start(program, arguments);
    QVERIFY(bench.waitForFinished(240000));
    const QString out = QString::fromUtf8(bench.readAllStandardOutput());
    const QString err = QString::fromUtf8(bench.readAllStandardError());
    QVERIFY2(bench.exitStatus() == QProcess::NormalExit && bench.exitCode() == 0,
             qPrintable(err + out));
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty() && lines.last().startsWith(lastFigure + QLatin1Char(' ')),
             qPrintable(out));
    static const QRegularExpression figure(QStringLiteral("^(\\w+ )?(\\w+=[\\d.]+ ?)+$"));
    for (const QString& line : lines)
        if (line.contains(QLatin1Char('=')))
            QVERIFY2(figure.match(line).hasMatch(), qPrintable(line));

    if (program == QLatin1String(CORVANE_BENCH_PROGRAM)) {
        // The list that Move Up and Renumber Tools work on is left as it was made.
        const QString shop = QDir(m_cache.path()).filePath("shop-v2-200-4000/corvane2000.mdb");
        QVariantList expected;
        for (int n = 1; n <= 50; ++n)
            expected << double(n);
        QCOMPARE(queryColumn(shop, "SELECT S_NUMBER FROM Tool8 WHERE S_ID = (SELECT P_ID FROM "
                                   "Programs WHERE P_PART_NUMBER = 'BENCH-50') ORDER BY S_COUNTER"),
                 expected);
    }
}

QTEST_GUILESS_MAIN(TestBenchmarks)
#include "tst_benchmarks.moc"

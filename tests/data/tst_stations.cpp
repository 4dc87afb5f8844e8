// Several stations on one tool-list database: each station is a data module of its own with its
// own connection, as two programs on two machines would have. Runs against an SQLite file and
// against a PostgreSQL server (CORVANE_TEST_ENGINE=postgresql).
#include "common/TestSupport.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/QueryView.h"
#include "data/SessionState.h"
#include "data/ShopData.h"
#include "tools/ToolSequence.h"

#include <QElapsedTimer>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

QVariantList sequenceOf(const TempShop& shop, qint64 list)
{
    QVariantList out;
    for (const QVariant& v : queryColumn(shop.toolList(),
                                         "SELECT S_NUMBER FROM Tool8 WHERE S_ID = ? ORDER BY "
                                         "S_COUNTER",
                                         {list}))
        out.append(v.toDouble());
    return out;
}

} // namespace

class TestStations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CORVANE_REQUIRE_SERVER_WHEN_TESTED(); }
    void saveOfARowChangedElsewhere_data();
    void saveOfARowChangedElsewhere();
    void renumberingFromTwoStations();
    void queryButtonsOnlyRead_data();
    void queryButtonsOnlyRead();
    void queryRowsEditedInPlace();
    void serverStoppedMidEdit();
    void serverHangsMidEdit();
};

void TestStations::saveOfARowChangedElsewhere_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::newRow("changed") << false;
    QTest::newRow("deleted") << true;
}

void TestStations::saveOfARowChangedElsewhere()
{
    QFETCH(bool, deleted);
    TempShop shop;
    shop.addProgram("A100", "10");
    ShopData one(shop.toolList(), nullptr);
    ShopData two(shop.toolList(), nullptr);

    one.Table1.edit();
    one.Table1.fieldByName("P_CUSTOMER").setAsString("typed at one");
    if (deleted) {
        two.Table1.remove();
    } else {
        two.Table1.edit();
        two.Table1.fieldByName("P_OPERATION").setAsString("20");
        two.Table1.fieldByName("P_CUSTOMER").setAsString("saved at two");
        two.Table1.post();
    }

    const QString message = errorOf([&] { one.Table1.post(); });
    // Refused, never lost silently: the typed value stays in the row being edited.
    QCOMPARE(one.Table1.state(), Dataset::State::Edit);
    QCOMPARE(one.Table1.fieldByName("P_CUSTOMER").asString(), QStringLiteral("typed at one"));
    if (deleted) {
        QVERIFY2(message.contains("deleted from the table Programs elsewhere"),
                 qPrintable(message));
        QCOMPARE(queryValue(shop.toolList(), "SELECT count(*) FROM Programs").toInt(), 0);
        return;
    }
    QVERIFY2(message.contains("was changed by another program after it was read here"),
             qPrintable(message));
    // The row was read again: the other station's change shows, the typed value over it.
    QCOMPARE(one.Table1.fieldByName("P_OPERATION").asString(), QStringLiteral("20"));
    QCOMPARE(queryValue(shop.toolList(), "SELECT P_CUSTOMER FROM Programs").toString(),
             QStringLiteral("saved at two"));
    // Saving again puts the typed value over the other change on purpose.
    one.Table1.post();
    QCOMPARE(queryValue(shop.toolList(), "SELECT P_CUSTOMER FROM Programs").toString(),
             QStringLiteral("typed at one"));
    QCOMPARE(queryValue(shop.toolList(), "SELECT P_OPERATION FROM Programs").toString(),
             QStringLiteral("20"));
}

void TestStations::renumberingFromTwoStations()
{
    TempShop shop;
    const qint64 list = shop.addProgram("A100");
    shop.addTools(list, {2, 4, 6, 8});
    ShopData one(shop.toolList(), nullptr);
    ShopData two(shop.toolList(), nullptr);
    SessionState stateOne, stateTwo;
    ToolSequence rulesOne(one, stateOne), rulesTwo(two, stateTwo);
    QCOMPARE(two.Table2.recordCount(), 4); // station two has read the list

    // While station one renumbers, another connection sees none of it.
    QList<QVariantList> seenMeanwhile;
    one.Table2.hooks.afterPost = [&](Dataset&) { seenMeanwhile.append(sequenceOf(shop, list)); };
    rulesOne.renumberSequence();
    one.Table2.hooks.afterPost = nullptr;
    QCOMPARE(seenMeanwhile.size(), 4);
    for (const QVariantList& seen : std::as_const(seenMeanwhile))
        QCOMPARE(seen, (QVariantList{2.0, 4.0, 6.0, 8.0}));
    QCOMPARE(sequenceOf(shop, list), (QVariantList{1.0, 2.0, 3.0, 4.0}));

    // Station two still holds the old numbers: its renumbering is refused at the first row the
    // other station changed, and the list stays as station one left it.
    const QString message = errorOf([&] { rulesTwo.renumberSequence(); });
    QVERIFY2(message.contains("was changed by another program"), qPrintable(message));
    two.Table2.cancel();
    QCOMPARE(sequenceOf(shop, list), (QVariantList{1.0, 2.0, 3.0, 4.0}));
    // Read again, station two renumbers without trouble.
    two.Table2.refresh();
    rulesTwo.renumberSequence();
    QCOMPARE(sequenceOf(shop, list), (QVariantList{1.0, 2.0, 3.0, 4.0}));
}

void TestStations::queryButtonsOnlyRead_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("runs");
    QTest::newRow("a query") << "select P_PART_NUMBER from Programs order by 1" << true;
    QTest::newRow("an update") << "update Programs set P_CUSTOMER = 'x'" << false;
    QTest::newRow("a delete returning rows") << "delete from Programs returning *" << false;
    QTest::newRow("two statements") << "select 1; delete from Programs" << false;
}

void TestStations::queryButtonsOnlyRead()
{
    QFETCH(QString, sql);
    QFETCH(bool, runs);
    TempShop shop;
    shop.addProgram("A100");
    ShopData dm(shop.toolList(), nullptr);
    QueryView q(&dm.DAODatabase1, QStringLiteral("Query"));
    q.setSql(sql);
    const QString message = errorOf([&] { q.open(); });
    if (runs) {
        QCOMPARE(message, QString());
        QCOMPARE(q.fieldByName("P_PART_NUMBER").asString(), QStringLiteral("A100"));
    } else {
        QCOMPARE(message, QStringLiteral("Only a single read-only query can be run here. This "
                                         "statement was not run; nothing was changed."));
        QVERIFY(!q.isOpen());
    }
    QCOMPARE(queryValue(shop.toolList(), "SELECT count(*) FROM Programs").toInt(), 1);
    QVERIFY(queryValue(shop.toolList(), "SELECT P_CUSTOMER FROM Programs").isNull());
}

// A query over one table with its counter writes its edits to the table, on either engine.
void TestStations::queryRowsEditedInPlace()
{
    TempShop shop;
    shop.addProgram("A100", "10");
    ShopData dm(shop.toolList(), nullptr);
    QueryView q(&dm.DAODatabase1, QStringLiteral("Query"));
    q.setSql("select P_ID, P_PART_NUMBER, P_NUM_PARTS from Programs");
    q.open();
    QVERIFY(q.isEditable());
    QCOMPARE(q.fieldNames(), (QStringList{"P_ID", "P_PART_NUMBER", "P_NUM_PARTS"}));
    q.edit();
    q.fieldByName("P_NUM_PARTS").setAsInteger(12);
    q.post();
    QCOMPARE(queryValue(shop.toolList(), "SELECT P_NUM_PARTS FROM Programs").toInt(), 12);
    QCOMPARE(q.fieldByName("P_NUM_PARTS").asInteger(), 12);
}

void TestStations::serverStoppedMidEdit()
{
    if (!testEngineIsServer()) QSKIP("a server's own case; this run uses SQLite files");
    TempShop shop;
    shop.addProgram("A100");
    ShopData dm(shop.toolList(), nullptr);
    dm.Table1.edit();
    dm.Table1.fieldByName("P_CUSTOMER").setAsString("typed before the stop");
    TestServer::shared().stop();
    const QString message = errorOf([&] { dm.Table1.post(); });
    TestServer::shared().start();
    QVERIFY2(message.contains("The connection to the database server") &&
                 message.contains("was lost"),
             qPrintable(message));
    QCOMPARE(dm.Table1.state(), Dataset::State::Edit);
    QCOMPARE(dm.Table1.fieldByName("P_CUSTOMER").asString(),
             QStringLiteral("typed before the stop"));
    // The server is back: saving again connects again and saves what was typed.
    dm.Table1.post();
    QCOMPARE(queryValue(shop.toolList(), "SELECT P_CUSTOMER FROM Programs").toString(),
             QStringLiteral("typed before the stop"));
    dm.Table1.refresh();
    QCOMPARE(dm.Table1.fieldByName("P_CUSTOMER").asString(),
             QStringLiteral("typed before the stop"));
}

// A server that stops answering without going away (frozen, or behind a dead network): the
// station gives it up after a few seconds with a message, reads for painting do not wait for it
// again, and what was typed is saved once the server answers.
void TestStations::serverHangsMidEdit()
{
    if (!testEngineIsServer()) QSKIP("a server's own case; this run uses SQLite files");
    TempShop shop;
    shop.addProgram("A100");
    shop.addProgram("B200");
    ShopData dm(shop.toolList(), nullptr);
    dm.Table1.edit();
    dm.Table1.fieldByName("P_CUSTOMER").setAsString("typed while it hangs");

    TestServer& server = TestServer::shared();
    server.pause();
    QElapsedTimer clock;
    clock.start();
    const QString message = errorOf([&] { dm.Table1.post(); });
    const qint64 saveMs = clock.elapsed();
    clock.restart();
    const QString painted = errorOf([&] { dm.Table1.prefetch(0, 1); });
    const qint64 paintMs = clock.elapsed();
    server.resume();

    QVERIFY2(message.contains("does not answer"), qPrintable(message + QString::number(saveMs)));
    QVERIFY2(saveMs < Connection::ServerAnswerMs + 5000, qPrintable(QString::number(saveMs)));
    QVERIFY2(paintMs < Connection::ServerAnswerMs / 2, qPrintable(QString::number(paintMs)));
    QCOMPARE(dm.Table1.state(), Dataset::State::Edit);
    QCOMPARE(dm.Table1.fieldByName("P_CUSTOMER").asString(),
             QStringLiteral("typed while it hangs"));
    // The server answers again: the save goes through on a new connection.
    dm.Table1.post();
    QCOMPARE(queryValue(shop.toolList(), "SELECT P_CUSTOMER FROM Programs WHERE P_PART_NUMBER = "
                                         "'A100'")
                 .toString(),
             QStringLiteral("typed while it hangs"));
}

QTEST_GUILESS_MAIN(TestStations)
#include "tst_stations.moc"

// Several stations on one tool-list database: each station is a data module of its own with its
// own connection, as two programs on two machines would have. Runs against an SQLite file and
// against a PostgreSQL server (CORVANE_TEST_ENGINE=postgresql).
#include "common/TestSupport.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/DataSource.h"
#include "data/DatasetModel.h"
#include "data/QueryView.h"
#include "data/SessionState.h"
#include "data/ShopData.h"
#include "main/ToolListCopy.h"
#include "tools/ToolSequence.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <map>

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
    void copyTakesTheListAsStored();
    void movedToolShownInStoredOrder_data();
    void movedToolShownInStoredOrder();
    void refusedRowIsNeverWrittenImplicitly_data();
    void refusedRowIsNeverWrittenImplicitly();
    void refusedWalkWritesNothing_data();
    void refusedWalkWritesNothing();
    void queryButtonsOnlyRead_data();
    void queryButtonsOnlyRead();
    void queryRowsEditedInPlace();
    void serverStoppedMidEdit();
    void serverHangsMidEdit();
    void serverRestartedWhileIdle();
    void changesShowAtTheOtherStation();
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
        QVERIFY2(message.startsWith("The tool list \"A100\", operation 10, could not be saved") &&
                     message.contains("deleted it"),
                 qPrintable(message));
        QCOMPARE(queryValue(shop.toolList(), "SELECT count(*) FROM Programs").toInt(), 0);
        return;
    }
    QVERIFY2(message.startsWith("The tool list \"A100\", operation 20, was changed by another") &&
                 message.contains("after it was read here"),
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

    // Station one moves the last tool up. Station two still holds the old numbers: its
    // renumbering finds the first two rows as it would leave them, then a row the other station
    // changed: nothing of it is written, and its view is read again.
    one.Table2.last();
    rulesOne.moveUp();
    QCOMPARE(sequenceOf(shop, list), (QVariantList{1.0, 2.0, 4.0, 3.0}));
    const QString message = errorOf([&] { rulesTwo.renumberSequence(); });
    QVERIFY2(message.startsWith("The tool list \"A100\" was changed by another") &&
                 message.contains("so the renumbering was not saved"),
             qPrintable(message));
    QCOMPARE(two.Table2.state(), Dataset::State::Browse);
    QCOMPARE(sequenceOf(shop, list), (QVariantList{1.0, 2.0, 4.0, 3.0}));
    // Read again, station two renumbers without trouble.
    rulesTwo.renumberSequence();
    QCOMPARE(sequenceOf(shop, list), (QVariantList{1.0, 2.0, 4.0, 3.0}));
}

// Station one copies a list whose tools station two has just reordered, before station one's
// view heard of it: the copy holds the list as stored, never a mix of old and new numbers.
void TestStations::copyTakesTheListAsStored()
{
    TempShop shop;
    const qint64 list = shop.addProgram("A100");
    shop.addTools(list, {1, 2, 3});
    ShopData one(shop.toolList(), nullptr);
    ShopData two(shop.toolList(), nullptr);
    SessionState stateOne, stateTwo;
    ToolSequence rulesOne(one, stateOne), rulesTwo(two, stateTwo);
    rulesOne.installHooks();
    rulesTwo.installHooks();
    QCOMPARE(one.Table2.recordCount(), 3); // station one has read the list
    two.Table2.last();
    rulesTwo.moveUp();

    copyToolList(one, QStringLiteral("B200"));
    const qint64 copy =
        queryValue(shop.toolList(), "SELECT P_ID FROM Programs WHERE P_PART_NUMBER = 'B200'")
            .toLongLong();
    QVERIFY(copy != 0 && copy != list);
    const auto toolsInOrder = [&](qint64 key) {
        QStringList out;
        for (const QVariant& v :
             queryColumn(shop.toolList(),
                         "SELECT T_DESCRIPT || ' ' || CAST(S_NUMBER AS INTEGER) FROM Tool8 "
                         "WHERE S_ID = ? "
                         "ORDER BY S_NUMBER",
                         {key}))
            out << v.toString();
        return out.join(", ");
    };
    QCOMPARE(toolsInOrder(list), QStringLiteral("tool 1 1, tool 3 2, tool 2 3"));
    QCOMPARE(toolsInOrder(copy), toolsInOrder(list));
    QCOMPARE(one.Table1.fieldByName("P_PART_NUMBER").asString(), QStringLiteral("B200"));
}

void TestStations::movedToolShownInStoredOrder_data()
{
    QTest::addColumn<QVariantList>("numbers");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("direction");
    QTest::newRow("up") << QVariantList{1, 2, 3, 4} << 2 << -1;
    QTest::newRow("down") << QVariantList{1, 2, 3, 4} << 0 << +1;
    QTest::newRow("numbers out of step") << QVariantList{1, 5, 5, 9} << 3 << -1;
    QTest::newRow("first up") << QVariantList{1, 2, 3} << 0 << -1;
}

// After Move Up/Down the list is shown in the order a station reading it anew sees, with the
// moved tool current.
void TestStations::movedToolShownInStoredOrder()
{
    QFETCH(QVariantList, numbers);
    QFETCH(int, row);
    QFETCH(int, direction);
    TempShop shop;
    const qint64 list = shop.addProgram("A100");
    shop.addTools(list, numbers);
    ShopData one(shop.toolList(), nullptr);
    SessionState state;
    ToolSequence rules(one, state);
    rules.installHooks();
    one.Table2.setRecNo(row);
    const QString moved = one.Table2.fieldByName("T_DESCRIPT").asString();
    direction < 0 ? rules.moveUp() : rules.moveDown();

    const auto shown = [](Dataset& ds) {
        QStringList out;
        for (int i = 0; i < ds.recordCount(); ++i)
            out << ds.displayValue(i, ds.fieldIndex("T_DESCRIPT")).toString() + '@' +
                       ds.displayValue(i, ds.fieldIndex("S_NUMBER")).toString();
        return out.join(", ");
    };
    ShopData fresh(shop.toolList(), nullptr);
    QCOMPARE(shown(one.Table2), shown(fresh.Table2));
    QCOMPARE(one.Table2.fieldByName("T_DESCRIPT").asString(), moved);
}

// The row indicator marks the current row, and that row only, with its state.
static void checkIndicator(Dataset& ds, DatasetModel& model, const QString& mark)
{
    for (int row = 0; row < model.rowCount(); ++row)
        QCOMPARE(model.headerData(row, Qt::Vertical, Qt::DisplayRole).toString(),
                 row == ds.currentDisplayRow() ? mark : QString());
}

void TestStations::refusedRowIsNeverWrittenImplicitly_data()
{
    QTest::addColumn<QString>("action");
    for (const char* action : {"scroll", "change of list", "Move Up", "Move Down", "Renumber Tools",
                               "renumbering", "new row", "re-read"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

// Station one's save of a tool is refused because station two changed it meanwhile. Nothing
// but an explicit save of station one may put the typed value over that change: leaving the
// row in any way (a scroll, another list, a walk over the list) refuses again and writes nothing,
// and what was typed stays in the editor.
void TestStations::refusedRowIsNeverWrittenImplicitly()
{
    QFETCH(QString, action);
    TempShop shop;
    const qint64 list = shop.addProgram("A100");
    shop.addProgram("B200");
    shop.addTools(list, {1, 2, 3});
    ShopData one(shop.toolList(), nullptr);
    ShopData two(shop.toolList(), nullptr);
    SessionState stateOne;
    ToolSequence rulesOne(one, stateOne);
    rulesOne.installHooks();
    DatasetModel grid(&one.DataSource2);

    one.Table2.setRecNo(1);
    one.Table2.edit();
    one.Table2.fieldByName("T_DESCRIPT").setAsString("typed at one");
    two.Table2.setRecNo(1);
    two.Table2.edit();
    two.Table2.fieldByName("T_DESCRIPT").setAsString("saved at two");
    two.Table2.post();
    const auto stored = [&] {
        return queryColumn(shop.toolList(),
                           "SELECT T_DESCRIPT FROM Tool8 WHERE S_ID = ? ORDER BY S_NUMBER", {list});
    };

    const QString refused = errorOf([&] { one.Table2.next(); });
    QVERIFY2(refused.startsWith("The tool 2 \"saved at two\" was changed by another"),
             qPrintable(refused));
    QVERIFY(one.Table2.isRefused());
    QCOMPARE(one.Table2.recNo(), 1);
    checkIndicator(one.Table2, grid, QStringLiteral("I"));

    const std::map<QString, std::function<void()>> actions{
        {"scroll", [&] { one.Table2.next(); }},
        {"change of list", [&] { one.Table1.next(); }},
        {"Move Up", [&] { rulesOne.moveUp(); }},
        {"Move Down", [&] { rulesOne.moveDown(); }},
        {"Renumber Tools", [&] { rulesOne.renumberTools(); }},
        {"renumbering", [&] { rulesOne.renumberSequence(); }},
        {"new row", [&] { one.Table2.insert(); }},
        {"re-read", [&] { one.Table2.refresh(); }},
    };
    const QString again = errorOf(actions.at(action));
    QVERIFY2(again.startsWith("Your change to the tool 2 \"typed at one\" has not been saved"),
             qPrintable(again));
    QCOMPARE(stored(), (QVariantList{"tool 1", "saved at two", "tool 3"}));
    QCOMPARE(one.Table1.fieldByName("P_PART_NUMBER").asString(), QStringLiteral("A100"));
    QCOMPARE(one.Table2.recNo(), 1);
    QCOMPARE(one.Table2.state(), Dataset::State::Edit);
    QCOMPARE(one.Table2.fieldByName("T_DESCRIPT").asString(), QStringLiteral("typed at one"));
    checkIndicator(one.Table2, grid, QStringLiteral("I"));

    // The explicit save puts the typed value over the other change; then the row can be left.
    one.Table2.post();
    QCOMPARE(stored(), (QVariantList{"tool 1", "typed at one", "tool 3"}));
    one.Table2.next();
    checkIndicator(one.Table2, grid, QStringLiteral("\u25B6"));
}

void TestStations::refusedWalkWritesNothing_data()
{
    QTest::addColumn<QString>("walk");
    QTest::addColumn<QString>("change"); // made at station two meanwhile
    QTest::addColumn<bool>("refused");
    QTest::newRow("Move Up, another tool's memo changed") << "Move Up" << "memo" << false;
    QTest::newRow("Move Up, its own memo changed") << "Move Up" << "own memo" << true;
    QTest::newRow("Move Up, a tool added") << "Move Up" << "added" << true;
    QTest::newRow("Move Down, tools moved") << "Move Down" << "moved" << true;
    QTest::newRow("Renumber Tools, a tool added") << "Renumber Tools" << "added" << true;
    QTest::newRow("Renumber Tools, a tool deleted") << "Renumber Tools" << "deleted" << true;
}

// A walk of station one over a list that station two changed meanwhile. A change of a tool the
// walk does not save stays, and the walk goes on. When a tool it saves was changed, or tools
// came or went (the walk would number the list wrongly, two tools with one number), the walk
// writes nothing at all (a Move Up half written leaves a number twice and another missing),
// leaves no row in editing, reads the list again and names the list in its message.
void TestStations::refusedWalkWritesNothing()
{
    QFETCH(QString, walk);
    QFETCH(QString, change);
    QFETCH(bool, refused);
    TempShop shop;
    const qint64 list = shop.addProgram("A100");
    shop.addTools(list, {1, 2, 3});
    ShopData one(shop.toolList(), nullptr);
    ShopData two(shop.toolList(), nullptr);
    SessionState stateOne;
    ToolSequence rulesOne(one, stateOne);
    rulesOne.installHooks();
    DatasetModel grid(&one.DataSource2);
    one.Table2.setRecNo(1);
    const auto numbers = [&] {
        QStringList out;
        for (const QVariant& v : queryColumn(shop.toolList(),
                                             "SELECT T_NUMBER || ':' || S_NUMBER FROM Tool8 "
                                             "ORDER BY S_COUNTER"))
            out << v.toString();
        return out.join(' ');
    };

    if (change.endsWith("memo")) {
        two.Table2.setRecNo(change == "memo" ? 2 : 1);
        two.Table2.edit();
        two.Table2.fieldByName("T_MEMO").setAsString("noted at two");
        two.Table2.post();
    } else if (change == "added") {
        two.Table2.append();
        two.Table2.fieldByName("S_ID").setAsInteger(list);
        two.Table2.fieldByName("T_NUMBER").setAsString("4");
        two.Table2.fieldByName("S_NUMBER").setAsFloat(4);
        two.Table2.post();
    } else if (change == "deleted") {
        two.Table2.last();
        two.Table2.remove();
    } else {
        execSql(shop.toolList(), "UPDATE Tool8 SET S_NUMBER = 4 - S_NUMBER");
    }
    const QString before = numbers();

    const auto runWalk = [&] {
        return errorOf([&] {
            if (walk == "Move Up") rulesOne.moveUp();
            if (walk == "Move Down") rulesOne.moveDown();
            if (walk == "Renumber Tools") rulesOne.renumberTools();
        });
    };
    const QString message = runWalk();
    if (!refused) {
        QCOMPARE(message, QString());
        QCOMPARE(sequenceOf(shop, list), (QVariantList{2.0, 1.0, 3.0}));
        QCOMPARE(queryValue(shop.toolList(), "SELECT T_MEMO FROM Tool8 WHERE S_COUNTER = 3")
                     .toString(),
                 QStringLiteral("noted at two"));
        return;
    }
    QVERIFY2(message.startsWith("The tool list \"A100\" was changed by another") &&
                 message.contains(QStringLiteral("so %1 was not saved").arg(walk)) &&
                 !message.contains("typed"),
             qPrintable(message));
    QCOMPARE(numbers(), before);
    QCOMPARE(one.Table2.state(), Dataset::State::Browse);
    QCOMPARE(one.Table2.recordCount(), two.Table2.recordCount());
    QCOMPARE(one.Table2.recNo(), 1);
    checkIndicator(one.Table2, grid, QStringLiteral("\u25B6"));
    // Read again, the walk goes through.
    const QString again = runWalk();
    QCOMPARE(again, QString());
    if (walk != "Renumber Tools") QVERIFY(numbers() != before); // the numbers were 1 ... n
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
    // A search saves nothing, and its message says none: only what failed and why.
    dm.Table1.cancel();
    const QString search = errorOf([&] { dm.Table1.findNearest({"B"}); });
    dm.Table1.edit();
    dm.Table1.fieldByName("P_CUSTOMER").setAsString("typed before the stop");
    TestServer::shared().start();
    QVERIFY2(message.startsWith("The tool list \"A100\" could not be saved: The connection to "
                                "the database server") &&
                 message.contains("was lost") && message.contains("What you typed is kept"),
             qPrintable(message));
    QVERIFY2(search.startsWith("Searching the tool lists failed: The connection to the database "
                               "server") &&
                 !search.contains("saved") && !search.contains("Table1") &&
                 !search.contains("Programs"),
             qPrintable(search));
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

// A station that sits idle notices the server going away, says so once, and connects again by
// itself once the server is back; what was saved meanwhile shows then.
void TestStations::serverRestartedWhileIdle()
{
    if (!testEngineIsServer()) QSKIP("a server's own case; this run uses SQLite files");
    TempShop shop;
    shop.addTools(shop.addProgram("A100"), {1, 2});
    ShopData dm(shop.toolList(), nullptr);
    SessionState state;
    ToolSequence rules(dm, state);
    QStringList told;
    dm.DAODatabase1.serverStateChanged = [&](bool lost, const QString& message) {
        told << (lost ? QStringLiteral("lost: ") + message : QStringLiteral("back"));
    };
    QSignalSpy said(&dm.Table1, &Dataset::readBlocked);
    TestServer::shared().stop();
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 3000);
    QVERIFY2(told[0].startsWith("lost: The connection to the database server"),
             qPrintable(told[0]));
    QCOMPARE(said.size(), 1);
    // A walk tried meanwhile cannot begin; it does not keep the station from connecting again.
    dm.Table2.last();
    QVERIFY2(errorOf([&] { rules.moveUp(); }).contains("was lost"), "Move Up while stopped");
    TestServer::shared().start();
    execSql(shop.toolList(), "UPDATE Programs SET P_PART_NUMBER = 'A200'");
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 2, 8000);
    QCOMPARE(told[1], QStringLiteral("back"));
    QTRY_COMPARE_WITH_TIMEOUT(dm.Table1.fieldByName("P_PART_NUMBER").asString(),
                              QStringLiteral("A200"), 2000);
    QCOMPARE(said.size(), 1);
    rules.moveUp();
    QCOMPARE(sequenceOf(shop, dm.Table1.fieldByName("P_ID").asInteger()), (QVariantList{2.0, 1.0}));
}

// What one station saves shows at the other within a second, without a click: changed, new and
// deleted tools, a list that moves in the part-number order, a new list. The cursor stays on its
// row. The row being edited is never replaced: it is marked, and its save follows the rule for a
// row changed elsewhere.
void TestStations::changesShowAtTheOtherStation()
{
    TempShop shop;
    const qint64 a = shop.addProgram("A100");
    shop.addProgram("B200");
    shop.addTools(a, {1, 2, 3});
    ShopData one(shop.toolList(), nullptr);
    ShopData two(shop.toolList(), nullptr);
    DatasetModel grid(&one.DataSource2);
    grid.setDesignedColumns();
    Dataset& tools = one.Table2;
    const int descript = tools.fieldIndex("T_DESCRIPT");
    const auto shown = [&] {
        QStringList out;
        for (int i = 0; i < tools.displayCount(); ++i)
            out << tools.displayValue(i, descript).toString();
        return out.join(',');
    };
    constexpr int wait = 1000; // the goal: within a second
    tools.setRecNo(2);

    two.Table2.setRecNo(1);
    two.Table2.edit();
    two.Table2.fieldByName("T_DESCRIPT").setAsString("changed at two");
    two.Table2.post();
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("tool 1,changed at two,tool 3"), wait);
    QCOMPARE(tools.fieldByName("T_DESCRIPT").asString(), QStringLiteral("tool 3"));

    two.Table2.append();
    two.Table2.fieldByName("T_DESCRIPT").setAsString("new at two");
    two.Table2.fieldByName("S_ID").setAsInteger(a);
    two.Table2.fieldByName("S_NUMBER").setAsFloat(0.25);
    two.Table2.post();
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("new at two,tool 1,changed at two,tool 3"),
                              wait);
    QCOMPARE(tools.fieldByName("T_DESCRIPT").asString(), QStringLiteral("tool 3"));
    QCOMPARE(tools.recNo(), 3);

    two.Table2.first(); // tool 1: the new row stands last in two's own view
    two.Table2.remove();
    QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringLiteral("new at two,changed at two,tool 3"), wait);
    QCOMPARE(tools.fieldByName("T_DESCRIPT").asString(), QStringLiteral("tool 3"));

    // The list shown at one is renamed at two: it moves in the order, and stays current.
    two.Table1.edit();
    two.Table1.fieldByName("P_PART_NUMBER").setAsString("C300");
    two.Table1.post();
    QTRY_COMPARE_WITH_TIMEOUT(one.Table1.fieldByName("P_PART_NUMBER").asString(),
                              QStringLiteral("C300"), wait);
    QCOMPARE(one.Table1.recNo(), 1);
    QCOMPARE(shown(), QStringLiteral("new at two,changed at two,tool 3"));
    two.Table1.insert();
    two.Table1.fieldByName("P_PART_NUMBER").setAsString("A050");
    two.Table1.post();
    QTRY_COMPARE_WITH_TIMEOUT(one.Table1.recordCount(), 3, wait);
    QCOMPARE(one.Table1.recNo(), 2);

    // The row being edited at one is changed at two.
    tools.edit();
    tools.fieldByName("T_SIZE").setAsString("size at one");
    two.Table1.locate("P_ID", a, 0);
    two.Table2.last();
    two.Table2.edit();
    two.Table2.fieldByName("T_DESCRIPT").setAsString("tool 3 at two");
    two.Table2.post();
    QTRY_VERIFY_WITH_TIMEOUT(tools.isChangedElsewhere(), wait);
    QCOMPARE(grid.headerData(tools.currentDisplayRow(), Qt::Vertical, Qt::DisplayRole).toString(),
             QStringLiteral("!"));
    QCOMPARE(tools.state(), Dataset::State::Edit);
    QCOMPARE(tools.fieldByName("T_DESCRIPT").asString(), QStringLiteral("tool 3"));
    QCOMPARE(tools.fieldByName("T_SIZE").asString(), QStringLiteral("size at one"));
    const QString message = errorOf([&] { tools.post(); });
    QVERIFY2(message.startsWith("The tool 3 \"tool 3 at two\" was changed by another"),
             qPrintable(message));
    QCOMPARE(tools.fieldByName("T_DESCRIPT").asString(), QStringLiteral("tool 3 at two"));
    QVERIFY(!tools.isChangedElsewhere());
    tools.post();
    QCOMPARE(queryValue(shop.toolList(), "SELECT T_DESCRIPT || '/' || T_SIZE FROM Tool8 WHERE "
                                         "T_NUMBER = '3'")
                 .toString(),
             QStringLiteral("tool 3 at two/size at one"));
}

QTEST_GUILESS_MAIN(TestStations)
#include "tst_stations.moc"

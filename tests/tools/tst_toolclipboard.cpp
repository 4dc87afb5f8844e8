// The tool clipboard: Copy Tool, Cut Tool, Paste Tool and Delete Tool through Table2 of a real
// data module on a database file made by the database tool.
#include "ToolRows.h"
#include "ui/Guard.h"
#include "ui/MessageBox.h"

#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

const QString kEmptyDataset = QStringLiteral("Cannot perform this operation on an empty dataset");

// The fields a paste leaves to the new row.
const QStringList kNotCarried{"T_SIZE",   "T_TYPE",  "T_COOLANT", "T_FEED", "T_SPEED",
                              "T_INSERT", "T_BRAND", "T_PICTURE", "T_ID",   "T_NUM_REQ"};

// Gives the row `desc` of a list a value in every field.
void fillEveryField(const TempShop& shop, const QString& desc)
{
    execSql(shop.toolList(),
            QStringLiteral(
                "UPDATE Tool8 SET T_NUMBER = 'T3', T_MATERIAL = 'HSS', T_RADIUS = '0.4', "
                "T_DEPTH = '12', T_STAND_OU = '30', T_Z_OFFSET = '-1.5', T_COMP = 'L', "
                "S2_DESCRIP = 'second', T_HOLDER = 'ER32', T_MEMO = 'line 1' || char(13, 10) || "
                "'line 2', T_LIFE = '2.5', T_SIZE = '10', T_TYPE = 'mill', T_COOLANT = 'air', "
                "T_FEED = '100', T_SPEED = '2000', T_INSERT = 'CCMT', T_BRAND = 'brand', "
                "T_PICTURE = 'p.bmp', T_ID = 'id7', T_NUM_REQ = 4 WHERE T_DESCRIPT = ?"),
            {desc});
}

QVariant fieldOf(const TempShop& shop, qint64 counter, const QString& field)
{
    return queryValue(shop.toolList(),
                      QStringLiteral("SELECT %1 FROM Tool8 WHERE S_COUNTER = ?").arg(field),
                      {counter});
}

qint64 lastCounter(const TempShop& shop)
{
    return queryValue(shop.toolList(), QStringLiteral("SELECT MAX(S_COUNTER) FROM Tool8"))
        .toLongLong();
}

QStringList clipboardOf(const SessionState& state)
{
    return QStringList(state.toolClipboard.begin(), state.toolClipboard.end());
}

} // namespace

class TestToolClipboard : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void copyIntoAnotherList();
    void pastedNumber_data();
    void pastedNumber();
    void pasteTwiceThenRenumberTools();
    void pasteSavesAPendingChangeFirst();
    void deletingCommands_data();
    void deletingCommands();
    void onAnEmptyList_data();
    void onAnEmptyList();
    void refusedPasteKeepsTheNewRow();
};

void TestToolClipboard::init()
{
    ui::setAutoAnswer([](const QString&, ui::Buttons) { return QMessageBox::Ok; });
    ui::clearShownMessages();
}

// Tool 3 of list A pasted into list B (1 ... 5): B has two rows numbered 3, nothing else
// changes, and the new row carries the thirteen values and none of the other fields.
void TestToolClipboard::copyIntoAnotherList()
{
    ToolShop s;
    addLetteredTools(s.shop, s.a, numbers({1, 2, 3, 4, 5}));
    addLetteredTools(s.shop, s.b, numbers({1, 2, 3, 4, 5}), {}, u'p');
    fillEveryField(s.shop, QStringLiteral("c"));
    const qint64 source =
        queryValue(s.shop.toolList(), QStringLiteral("SELECT S_COUNTER FROM Tool8 WHERE "
                                                     "T_DESCRIPT = 'c'"))
            .toLongLong();
    s.open();

    s.tools().setRecNo(2);
    s.clipboard->copy();
    QCOMPARE(clipboardOf(s.state), (QStringList{"T3", "c", "HSS", "0.4", "12", "30", "-1.5", "L",
                                                "3", "second", "ER32", "line 1\r\nline 2", "2.5"}));
    QCOMPARE(s.tools().recNo(), 2);
    QCOMPARE(s.tools().state(), Dataset::State::Browse);

    s.showList(QStringLiteral("B"));
    s.clipboard->paste();

    QCOMPARE(fileRows(s.shop, s.b), QStringLiteral("p:1 q:2 r:3 c:3 s:4 t:5"));
    QCOMPARE(fileRows(s.shop, s.a), QStringLiteral("a:1 b:2 c:3 d:4 e:5"));
    QVERIFY(s.state.toolRowInserted);
    QCOMPARE(s.tools().state(), Dataset::State::Browse);
    QCOMPARE(s.tools().fieldByName(QStringLiteral("T_DESCRIPT")).asString(), QStringLiteral("c"));

    const qint64 pasted = lastCounter(s.shop);
    QCOMPARE(fieldOf(s.shop, pasted, QStringLiteral("S_ID")).toLongLong(), s.b);
    for (const QString& f : ToolClipboard::slotFields())
        QVERIFY2(fieldOf(s.shop, pasted, f) == fieldOf(s.shop, source, f), qPrintable(f));
    for (const QString& f : kNotCarried) {
        QVERIFY2(!fieldOf(s.shop, source, f).isNull(), qPrintable(f));
        QVERIFY2(fieldOf(s.shop, pasted, f).isNull(), qPrintable(f));
    }
}

// The number travels through its text form; a linked row keeps it, 0.5 renumbers the list it
// lands in.
void TestToolClipboard::pastedNumber_data()
{
    QTest::addColumn<QVariantList>("numbers"); // list A
    QTest::addColumn<int>("copied");           // the row of A copied; -1: no copy at all
    QTest::addColumn<QString>("rows");         // list B (1, 2, 3) afterwards

    QTest::newRow("2.5 stays 2.5") << numbers({1, 2.5}) << 1 << "p:1 q:2 b:2.5 r:3";
    QTest::newRow("no number stays empty")
        << QVariantList{QVariant(), 1.0} << 0 << "a: p:1 q:2 r:3";
    QTest::newRow("0.5 renumbers the list") << numbers({0.5, 1}) << 0 << "a:1 p:2 q:3 r:4";
    QTest::newRow("empty clipboard") << numbers({1}) << -1 << ": p:1 q:2 r:3";
}

void TestToolClipboard::pastedNumber()
{
    QFETCH(QVariantList, numbers);
    QFETCH(int, copied);
    QFETCH(QString, rows);

    ToolShop s;
    addLetteredTools(s.shop, s.a, numbers);
    addLetteredTools(s.shop, s.b, corvane::test::numbers({1, 2, 3}), {}, u'p');
    s.open();
    if (copied >= 0) {
        s.tools().setRecNo(copied);
        s.clipboard->copy();
    }
    s.showList(QStringLiteral("B"));
    s.clipboard->paste();

    QCOMPARE(fileRows(s.shop, s.b), rows);
    QCOMPARE(fieldOf(s.shop, lastCounter(s.shop), QStringLiteral("S_ID")).toLongLong(), s.b);
}

// Every paste adds one more copy with the same number; Renumber Tools then numbers the copies
// one after the other.
void TestToolClipboard::pasteTwiceThenRenumberTools()
{
    ToolShop s;
    addLetteredTools(s.shop, s.a, numbers({1, 2, 3, 4, 5}));
    s.open();
    s.tools().setRecNo(2);
    s.clipboard->copy();
    s.clipboard->paste();
    s.clipboard->paste();

    QCOMPARE(fileRows(s.shop, s.a), QStringLiteral("a:1 b:2 c:3 c:3 c:3 d:4 e:5"));
    QCOMPARE(s.tools().recordCount(), 7);

    s.rules->renumberTools();
    QCOMPARE(fileRows(s.shop, s.a), QStringLiteral("a:1 b:2 c:3 c:4 c:5 d:6 e:7"));
    QCOMPARE(s.toolNumbersInFile(s.a), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
}

// A change of the current row that is not saved yet is saved before the new row starts.
void TestToolClipboard::pasteSavesAPendingChangeFirst()
{
    ToolShop s;
    addLetteredTools(s.shop, s.a, numbers({1, 2}));
    s.open();
    s.clipboard->copy();
    s.tools().edit();
    s.tools().fieldByName(QStringLiteral("T_LIFE")).setAsString(QStringLiteral("9"));
    s.clipboard->paste();

    const qint64 first =
        queryValue(s.shop.toolList(), QStringLiteral("SELECT MIN(S_COUNTER) FROM Tool8"))
            .toLongLong();
    QCOMPARE(fieldOf(s.shop, first, QStringLiteral("T_LIFE")).toString(), QStringLiteral("9"));
    QVERIFY(fieldOf(s.shop, lastCounter(s.shop), QStringLiteral("T_LIFE")).isNull());
    QCOMPARE(fileRows(s.shop, s.a), QStringLiteral("a:1 a:1 b:2"));
}

// Cut asks first and deletes on OK; Delete Tool deletes at once. Both fill the clipboard, and a
// deletion renumbers the list and leaves the cursor one row up.
void TestToolClipboard::deletingCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("afterPaste");

    QTest::newRow("Cut, OK") << "cut ok"
                             << "a:1 b:2 d:3 e:4" << 1 << "a:1 b:2 d:3 c:3 e:4";
    QTest::newRow("Cut, Cancel") << "cut cancel"
                                 << "a:1 b:2 c:3 d:4 e:5" << 2 << "a:1 b:2 c:3 c:3 d:4 e:5";
    QTest::newRow("Delete Tool") << "delete"
                                 << "a:1 b:2 d:3 e:4" << 1 << "a:1 b:2 d:3 c:3 e:4";
}

void TestToolClipboard::deletingCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, rows);
    QFETCH(int, cursor);
    QFETCH(QString, afterPaste);

    ToolShop s;
    addLetteredTools(s.shop, s.a, numbers({1, 2, 3, 4, 5}));
    s.open();
    s.tools().setRecNo(2);

    int asked = 0;
    if (command == QLatin1String("delete"))
        s.clipboard->deleteTool();
    else
        s.clipboard->cut([&] {
            ++asked;
            return command == QLatin1String("cut ok");
        });

    QCOMPARE(asked, command == QLatin1String("delete") ? 0 : 1);
    QCOMPARE(viewRows(s.tools()), rows);
    QCOMPARE(fileRows(s.shop, s.a), rows);
    QCOMPARE(s.tools().recNo(), cursor);
    QCOMPARE(s.state.toolClipboard[1], QStringLiteral("c"));
    QCOMPARE(s.state.toolClipboard[8], QStringLiteral("3"));

    s.clipboard->paste();
    QCOMPARE(fileRows(s.shop, s.a), afterPaste);
}

// On an empty list the copy empties all thirteen slots; deleting then fails with the data
// layer's message.
void TestToolClipboard::onAnEmptyList_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");

    QTest::newRow("Copy Tool") << "copy" << QString();
    QTest::newRow("Delete Tool") << "delete" << kEmptyDataset;
    QTest::newRow("Cut Tool, OK") << "cut ok" << kEmptyDataset;
    QTest::newRow("Cut Tool, Cancel") << "cut cancel" << QString();
}

void TestToolClipboard::onAnEmptyList()
{
    QFETCH(QString, command);
    QFETCH(QString, message);

    ToolShop s;
    addLetteredTools(s.shop, s.a, numbers({1}));
    s.open();
    s.clipboard->copy();
    QCOMPARE(s.state.toolClipboard[1], QStringLiteral("a"));
    s.showList(QStringLiteral("B"));

    ui::guarded(nullptr, [&] {
        if (command == QLatin1String("copy"))
            s.clipboard->copy();
        else if (command == QLatin1String("delete"))
            s.clipboard->deleteTool();
        else
            s.clipboard->cut([&] { return command == QLatin1String("cut ok"); });
    });

    QCOMPARE(clipboardOf(s.state), QStringList(13, QString()));
    QCOMPARE(ui::shownMessages(), message.isEmpty() ? QStringList() : QStringList{message});
    QVERIFY(s.tools().isEmpty());
}

// A paste the database refuses ends with the message; the new row stays in the grid, unsaved,
// for the operator to complete or cancel.
void TestToolClipboard::refusedPasteKeepsTheNewRow()
{
    ToolShop s;
    addLetteredTools(s.shop, s.a, numbers({1, 2, 3}));
    execSql(s.shop.toolList(), QStringLiteral("CREATE TRIGGER refuse_new BEFORE INSERT ON Tool8 "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    s.open();
    s.tools().setRecNo(1);
    s.clipboard->copy();

    QVERIFY(!ui::guarded(nullptr, [&] { s.clipboard->paste(); }));
    QCOMPARE(ui::shownMessages().size(), 1);
    QVERIFY(ui::shownMessages().first().contains(QLatin1String("refused")));
    QCOMPARE(s.tools().state(), Dataset::State::Insert);
    QCOMPARE(s.tools().fieldByName(QStringLiteral("T_DESCRIPT")).asString(), QStringLiteral("b"));
    QCOMPARE(s.tools().fieldByName(QStringLiteral("S_ID")).asInteger(), s.a);
    QCOMPARE(fileRows(s.shop, s.a), QStringLiteral("a:1 b:2 c:3"));

    s.tools().cancel();
    QCOMPARE(viewRows(s.tools()), QStringLiteral("a:1 b:2 c:3"));
}

QTEST_MAIN(TestToolClipboard)
#include "tst_toolclipboard.moc"

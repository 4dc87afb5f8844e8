// The order of the tools of a tool list: new rows, the 0.5 rule, Move Up, Move Down,
// RenumberSequence, Renumber Tools and the deletion follow-up, through Table2 of a real data
// module on a database file made by the database tool.
#include "ToolRows.h"
#include "ui/Guard.h"
#include "ui/MessageBox.h"

#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// A null QVariant. In a list of numbers it stands for a row whose S_NUMBER is left empty, which
// shows as "a:" in the expected rows.
const QVariant none;

} // namespace

// Each test slot is table-driven by the matching _data slot. Each row builds its own ToolShop, so
// the rows share only the ui message state that init resets.
class TestToolSequence : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void newRows_data();
    void newRows();
    void savedNumber_data();
    void savedNumber();
    void commands_data();
    void commands();
    void renumberTools_data();
    void renumberTools();
    void refusedSaveStopsTheWalk_data();
    void refusedSaveStopsTheWalk();
};

// Qt Test runs this before every data row, so each row starts with no recorded messages and with
// every message box answered alike.
void TestToolSequence::init()
{
    // Any message box gets Ok at once, so a command that asks the user runs on without blocking.
    ui::setAutoAnswer([](const QString&, ui::Buttons) { return QMessageBox::Ok; });
    // refusedSaveStopsTheWalk counts the shown messages, so each row must start from none.
    ui::clearShownMessages();
}

// A row typed into the grid is linked to the current list and numbered CurrentToolNumber + 1;
// nothing else moves.
void TestToolSequence::newRows_data()
{
    QTest::addColumn<QVariantList>("numbers"); // list A
    QTest::addColumn<QList<int>>("visits");    // rows of A the cursor moves onto, in order
    QTest::addColumn<bool>("inEmptyList");     // then show the empty list B
    QTest::addColumn<bool>("click");           // then click the current row
    QTest::addColumn<QString>("rows");         // the list typed into, in the file

    // numbers() turns plain values into the QVariantList of S_NUMBER values, given to the tools a,
    // b, c ... in order.
    const QVariantList five = numbers({1, 2, 3, 4, 5});
    // The cursor ends on row 2, tool c numbered 3, so the new row gets 3 + 1 = 4. In the file it
    // stands after d, which also has 4.
    QTest::newRow("after tool 3") << five << QList<int>{2} << false << false
                                  << "a:1 b:2 c:3 d:4 n:4 e:5";
    QTest::newRow("after tool 3, clicked")
        << five << QList<int>{2} << false << true << "a:1 b:2 c:3 d:4 n:4 e:5";
    // The cursor ends on b:2.5, so the new row gets 2.5 + 1 = 3.5.
    QTest::newRow("after a fraction")
        << numbers({1, 2.5, 3}) << QList<int>{1} << false << false << "a:1 b:2.5 c:3 n:3.5";
    // Moving onto a, which has no number, leaves the number of c (2) in place, so the new row gets
    // 3.
    QTest::newRow("onto a row without number")
        << QVariantList{none, 1.0, 2.0} << QList<int>{2, 0} << false << false << "a: b:1 c:2 n:3";
    // Clicking the row without number takes its number, here none, and the new row gets 1.
    QTest::newRow("row without number clicked")
        << QVariantList{none, 1.0, 2.0} << QList<int>{2, 0} << false << true << "a: b:1 n:1 c:2";
    // List B has no rows, so the number from c:3 of list A carries over and the new row gets 4.
    QTest::newRow("empty list keeps the number of the list before")
        << five << QList<int>{2} << true << false << "n:4";
    // A click in the empty list, before typing, makes the new row 1.
    QTest::newRow("empty list clicked first") << five << QList<int>{2} << true << true << "n:1";
}

// The cursor is moved with setRecNo so that the cursor hook sees each visit. The row is then typed
// in and posted, and the list it was linked to is checked both in the dataset and in the file.
void TestToolSequence::newRows()
{
    QFETCH(QVariantList, numbers);
    QFETCH(QList<int>, visits);
    QFETCH(bool, inEmptyList);
    QFETCH(bool, click);
    QFETCH(QString, rows);

    ToolShop s;
    addLetteredTools(s.shop, s.a, numbers);
    s.open();
    for (int row : visits)
        s.tools().setRecNo(row);
    if (inEmptyList) s.showList(QStringLiteral("B"));
    if (click) s.rules->gridCellClicked();
    // The flag must be false here so that the check after insert proves insert set it.
    QVERIFY(!s.state.toolRowInserted);

    s.tools().insert();
    QVERIFY(s.state.toolRowInserted);
    s.tools().fieldByName(QStringLiteral("T_DESCRIPT")).setAsString(QStringLiteral("n"));
    s.tools().post();

    // s.b is the list shown by showList("B"), which has no tools.
    const qint64 list = inEmptyList ? s.b : s.a;
    QCOMPARE(s.tools().fieldByName(QStringLiteral("S_ID")).asInteger(), list);
    QCOMPARE(fileRows(s.shop, list), rows);
    // Exactly one row with description n in the expected list shows that the post wrote it once
    // and to that list.
    QCOMPARE(queryValue(s.shop.toolList(),
                        QStringLiteral("SELECT COUNT(*) FROM Tool8 WHERE "
                                       "T_DESCRIPT = 'n' AND S_ID = ?"),
                        {list})
                 .toInt(),
             1);
}

// Saving exactly 0.5 numbers the list 1 ... n in the order the rows stand and leaves the cursor
// on the last row; any other number is only stored.
void TestToolSequence::savedNumber_data()
{
    QTest::addColumn<QVariantList>("numbers");
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("value");
    // view is the row order in the dataset and file is the order read back from the file. The two
    // differ when the saved number is not re-read.
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("file");
    // cursor is the expected recNo after the save.
    QTest::addColumn<int>("cursor");

    const QVariantList four = numbers({1, 2, 3, 4});
    // Row 2 saved with 0.5 numbers the list 1 ... 4 and leaves the cursor on row 3, the last row.
    QTest::newRow("0.5 in the middle") << four << 2 << 0.5 << "a:1 b:2 c:3 d:4"
                                       << "a:1 b:2 c:3 d:4" << 3;
    QTest::newRow("0.5 on the first row") << four << 0 << 0.5 << "a:1 b:2 c:3 d:4"
                                          << "a:1 b:2 c:3 d:4" << 3;
    // Numbers 2, 5, 5, 9 still become 1 ... 4 in the order the rows stand.
    QTest::newRow("0.5 with gaps and doubles")
        << numbers({2, 5, 5, 9}) << 3 << 0.5 << "a:1 b:2 c:3 d:4"
        << "a:1 b:2 c:3 d:4" << 3;
    // a keeps its place in the view but the file sorts b:2 before a:2.5, and the cursor stays on
    // row 0.
    QTest::newRow("2.5 renumbers nothing") << four << 0 << 2.5 << "a:2.5 b:2 c:3 d:4"
                                           << "b:2 a:2.5 c:3 d:4" << 0;
    // d:1.5 stays last in the view, while the file places it between a:1 and b:2.
    QTest::newRow("1.5 renumbers nothing") << four << 3 << 1.5 << "a:1 b:2 c:3 d:1.5"
                                           << "a:1 d:1.5 b:2 c:3" << 3;
}

void TestToolSequence::savedNumber()
{
    QFETCH(QVariantList, numbers);
    QFETCH(int, row);
    QFETCH(double, value);
    QFETCH(QString, view);
    QFETCH(QString, file);
    QFETCH(int, cursor);

    ToolShop s;
    addLetteredTools(s.shop, s.a, numbers);
    s.open();
    s.tools().setRecNo(row);
    s.setNumber(value);

    QCOMPARE(viewRows(s.tools()), view);
    QCOMPARE(fileRows(s.shop, s.a), file);
    QCOMPARE(s.tools().recNo(), cursor);
    // Browse means the save left no row in editing.
    QCOMPARE(s.tools().state(), Dataset::State::Browse);
}

// Move Up, Move Down, RenumberSequence and the deletion follow-up: the rows in the view and in
// the file afterwards, and where the cursor ends.
void TestToolSequence::commands_data()
{
    QTest::addColumn<QVariantList>("numbers");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("command");
    // rows is checked against both the view and the file.
    QTest::addColumn<QString>("rows");
    // cursor is the expected recNo, and -1 where the list is empty.
    QTest::addColumn<int>("cursor");

    const QVariantList three = numbers({1, 2, 3});
    const QVariantList five = numbers({1, 2, 3, 4, 5});

    // Cursor on c:3. c moves above b, the list is numbered 1 ... 5, and the cursor follows c to
    // row 1.
    QTest::newRow("up: in the middle") << five << 2 << "up"
                                       << "a:1 c:2 b:3 d:4 e:5" << 1;
    QTest::newRow("up: the last row") << three << 2 << "up"
                                      << "a:1 c:2 b:3" << 1;
    QTest::newRow("up: the second row") << three << 1 << "up"
                                        << "b:1 a:2 c:3" << 0;
    QTest::newRow("up: first row numbered 1") << three << 0 << "up"
                                              << "a:1 b:2 c:3" << 0;
    QTest::newRow("up: first row numbered 1, gaps below") << numbers({1, 5, 9}) << 0 << "up"
                                                          << "a:1 b:5 c:9" << 0;
    // Numbered 1 is the top for Move Up wherever the row stands: nothing moves.
    QTest::newRow("up: a second row numbered 1") << numbers({1, 1, 2}) << 1 << "up"
                                                 << "a:1 b:1 c:2" << 1;
    // The top row has 3, not 1, so Move Up only numbers the list 1, 2, 3 and the cursor stays.
    QTest::newRow("up: first row numbered 3") << numbers({3, 4, 5}) << 0 << "up"
                                              << "a:1 b:2 c:3" << 0;
    // c moves above b and the gap at 5 closes to 3.
    QTest::newRow("up: gaps 1, 2, 5") << numbers({1, 2, 5}) << 2 << "up"
                                      << "a:1 c:2 b:3" << 1;
    // With two rows numbered 2, the cursor row c still moves above b and the list becomes 1 ... 4.
    QTest::newRow("up: a double") << numbers({1, 2, 2, 3}) << 2 << "up"
                                  << "a:1 c:2 b:3 d:4" << 1;
    QTest::newRow("up: numbers above the count") << numbers({5, 6}) << 1 << "up"
                                                 << "b:1 a:2" << 0;
    // An empty number is not 1, so Move Up on the top row numbers the list.
    QTest::newRow("up: a row without number") << QVariantList{none, 1.0, 2.0} << 0 << "up"
                                              << "a:1 b:2 c:3" << 0;
    // A single row numbered 4 becomes 1.
    QTest::newRow("up: one row numbered 4") << numbers({4}) << 0 << "up"
                                            << "a:1" << 0;
    QTest::newRow("up: one row numbered 1") << numbers({1}) << 0 << "up"
                                            << "a:1" << 0;
    // start -1 skips setRecNo, and the command on an empty list changes nothing.
    QTest::newRow("up: empty list") << QVariantList{} << -1 << "up"
                                    << "" << -1;
    // The swap saves 0.5 into the lower row: the list is numbered as the rows stand, so the
    // two rows keep their order and the cursor ends on the upper one.
    QTest::newRow("up: 1.5 under 0.5") << numbers({0.5, 1.5, 3}) << 1 << "up"
                                       << "a:1 b:2 c:3" << 0;

    QTest::newRow("down: in the middle") << five << 2 << "down"
                                         << "a:1 b:2 d:3 c:4 e:5" << 3;
    QTest::newRow("down: the first row") << three << 0 << "down"
                                         << "b:1 a:2 c:3" << 1;
    // The last row already has the count (3) as its number, so nothing moves.
    QTest::newRow("down: last row numbered n") << three << 2 << "down"
                                               << "a:1 b:2 c:3" << 2;
    // The check is on the last row only: c:3 equals the count, so the fractions above stay as they
    // are.
    QTest::newRow("down: last row numbered n, fractions above")
        << numbers({2, 2.5, 3}) << 2 << "down"
        << "a:2 b:2.5 c:3" << 2;
    // 7 is not the count 3, so Move Down on the last row numbers the list 1, 2, 3.
    QTest::newRow("down: last row numbered 7") << numbers({1, 2, 7}) << 2 << "down"
                                               << "a:1 b:2 c:3" << 2;
    // Cursor on b. b moves below c, the gap at 5 closes, and the cursor follows b to row 2.
    QTest::newRow("down: gaps 1, 2, 5") << numbers({1, 2, 5}) << 1 << "down"
                                        << "a:1 c:2 b:3" << 2;
    // a moves below b and the list 1, 1.5, 4 becomes 1, 2, 3.
    QTest::newRow("down: a fraction below") << numbers({1, 1.5, 4}) << 0 << "down"
                                            << "b:1 a:2 c:3" << 1;
    QTest::newRow("down: one row numbered 4") << numbers({4}) << 0 << "down"
                                              << "a:1" << 0;
    QTest::newRow("down: empty list") << QVariantList{} << -1 << "down"
                                      << "" << -1;

    // RenumberSequence numbers 2, 4, 6, 8 as 1 ... 4 and keeps the cursor on row 2.
    QTest::newRow("renumber: keeps the place") << numbers({2, 4, 6, 8}) << 2 << "renumber"
                                               << "a:1 b:2 c:3 d:4" << 2;
    QTest::newRow("renumber: empty list") << QVariantList{} << -1 << "renumber"
                                          << "" << -1;

    // The remaining four rows are renumbered 1 ... 4.
    QTest::newRow("delete: third of five") << five << 2 << "delete"
                                           << "a:1 b:2 d:3 e:4" << 1;
    QTest::newRow("delete: the first") << five << 0 << "delete"
                                       << "b:1 c:2 d:3 e:4" << 0;
    QTest::newRow("delete: the last") << five << 4 << "delete"
                                      << "a:1 b:2 c:3 d:4" << 2;
    QTest::newRow("delete: gaps") << numbers({2, 4, 6, 8}) << 1 << "delete"
                                  << "a:1 c:2 d:3" << 0;
    QTest::newRow("delete: one of two") << numbers({3, 5}) << 0 << "delete"
                                        << "b:1" << 0;
    // Deleting the only row leaves the list empty and recNo -1.
    QTest::newRow("delete: the only one") << numbers({3}) << 0 << "delete"
                                          << "" << -1;
    // The inserted row is never saved, so its removal leaves 2, 4, 6 unchanged and the cursor back
    // on row 1.
    QTest::newRow("delete: an unsaved new row") << numbers({2, 4, 6}) << 1 << "delete new"
                                                << "a:2 b:4 c:6" << 1;
}

void TestToolSequence::commands()
{
    QFETCH(QVariantList, numbers);
    QFETCH(int, start);
    QFETCH(QString, command);
    QFETCH(QString, rows);
    QFETCH(int, cursor);

    ToolShop s;
    addLetteredTools(s.shop, s.a, numbers);
    s.open();
    if (start >= 0) s.tools().setRecNo(start);

    // The command string picks the action. An unknown string runs nothing.
    if (command == QLatin1String("up"))
        s.rules->moveUp();
    else if (command == QLatin1String("down"))
        s.rules->moveDown();
    else if (command == QLatin1String("renumber"))
        s.rules->renumberSequence();
    else if (command == QLatin1String("delete"))
        s.tools().remove();
    else if (command == QLatin1String("delete new")) {
        // Insert, type, then remove before any post, so the row never reaches the file.
        s.tools().insert();
        s.tools().fieldByName(QStringLiteral("T_DESCRIPT")).setAsString(QStringLiteral("n"));
        s.tools().remove();
    }

    QCOMPARE(viewRows(s.tools()), rows);
    // The same expected string for the file shows that the view matches what was stored.
    QCOMPARE(fileRows(s.shop, s.a), rows);
    QCOMPARE(s.tools().recNo(), cursor);
    QCOMPARE(s.tools().state(), Dataset::State::Browse);
    if (cursor >= 0) // the cursor hook followed the cursor
        QCOMPARE(s.state.currentToolNumber,
                 s.tools().fieldByName(QStringLiteral("S_NUMBER")).asFloat());
}

// Renumber Tools: sequence 1 ... n and tool numbers 1, 2, 3 ... where "*" takes none and an
// empty tool number stays empty but takes one. No re-read: the cursor ends on the last row.
void TestToolSequence::renumberTools_data()
{
    QTest::addColumn<QVariantList>("numbers");
    // Each tool gets its T_NUMBER from this list, in the same order as the numbers.
    QTest::addColumn<QStringList>("toolNumbers");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("toolNumbersAfter"); // in list order

    // "*" takes no number and the empty one stays empty but uses up 1. So 7 becomes 2 and 3 stays
    // 3.
    QTest::newRow("mark, empty, 7, 3") << numbers({1, 2, 3, 4}) << QStringList{"*", "", "7", "3"}
                                       << "a:1 b:2 c:3 d:4" << QStringList{"*", "", "2", "3"};
    // The marks are skipped, so the other two become 1 and 2.
    QTest::newRow("two marks") << numbers({1, 2, 3, 4}) << QStringList{"5", "*", "*", "9"}
                               << "a:1 b:2 c:3 d:4" << QStringList{"1", "*", "*", "2"};
    QTest::newRow("mark at the end") << numbers({1, 2, 3}) << QStringList{"4", "8", "*"}
                                     << "a:1 b:2 c:3" << QStringList{"1", "2", "*"};
    // The rows stand in sequence order b:1.5, a:3, c:7, d:7, so a and b swap places. The tool
    // numbers follow that order as 1 ... 4.
    QTest::newRow("numbers out of step")
        << numbers({3, 1.5, 7, 7}) << QStringList{"10", "20", "30", "40"} << "b:1 a:2 c:3 d:4"
        << QStringList{"1", "2", "3", "4"};
    QTest::newRow("empty list") << QVariantList{} << QStringList{} << "" << QStringList{};
}

void TestToolSequence::renumberTools()
{
    QFETCH(QVariantList, numbers);
    QFETCH(QStringList, toolNumbers);
    QFETCH(QString, rows);
    QFETCH(QStringList, toolNumbersAfter);

    ToolShop s;
    addLetteredTools(s.shop, s.a, numbers, toolNumbers);
    s.open();
    // Renumber Tools is the only step, run without moving the cursor first.
    s.rules->renumberTools();

    QCOMPARE(viewRows(s.tools()), rows);
    QCOMPARE(fileRows(s.shop, s.a), rows);
    QCOMPARE(s.toolNumbersInView(), toolNumbersAfter);
    QCOMPARE(s.toolNumbersInFile(s.a), toolNumbersAfter);
    // The cursor ends on the last row, which is -1 for the empty list since the size is 0.
    QCOMPARE(s.tools().recNo(), int(numbers.size()) - 1);
    QCOMPARE(s.tools().state(), Dataset::State::Browse);
}

// A save the database refuses stops a walk, and nothing of the walk is written: half a walk would
// leave the list in a state nobody made (with several stations on one list, two tools with one
// number and another number missing). No row is left in editing; the user gets the message. A
// deletion or a save that came before the walk stays.
void TestToolSequence::refusedSaveStopsTheWalk_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("rows");
    // toolNumbers are the T_NUMBER values expected in the file afterwards.
    QTest::addColumn<QStringList>("toolNumbers");

    // These are the tool numbers given before the walk.
    const QStringList all{"11", "12", "13", "14", "15"};
    // Each walk numbers the five rows 1 ... 5 and so must save 3, which the trigger refuses. The
    // file therefore keeps 2 ... 10.
    QTest::newRow("Move Up") << "up" << 4 << "a:2 b:4 c:6 d:8 e:10" << all;
    QTest::newRow("Move Down") << "down" << 0 << "a:2 b:4 c:6 d:8 e:10" << all;
    // Renumbering the tools would also number the sequence, which reaches 3 and is refused, so the
    // tool numbers stay 11 ... 15 as well.
    QTest::newRow("Renumber Tools") << "tools" << 2 << "a:2 b:4 c:6 d:8 e:10" << all;
    // The deletion of a stays, while the refused follow-up leaves b ... e at 4 ... 10.
    QTest::newRow("deletion follow-up")
        << "delete" << 0 << "b:4 c:6 d:8 e:10" << QStringList{"12", "13", "14", "15"};
    // The 0.5 saved into e stays, so e sorts first. The walk that follows is refused.
    QTest::newRow("0.5 save") << "0.5" << 4 << "e:0.5 a:2 b:4 c:6 d:8"
                              << QStringList{"15", "11", "12", "13", "14"};
}

void TestToolSequence::refusedSaveStopsTheWalk()
{
    QFETCH(QString, command);
    QFETCH(int, start);
    QFETCH(QString, rows);
    QFETCH(QStringList, toolNumbers);

    ToolShop s;
    // Five rows numbered 2 ... 10, so none starts at 3 and only the walk's own updates can hit the
    // trigger.
    addLetteredTools(s.shop, s.a, numbers({2, 4, 6, 8, 10}), {"11", "12", "13", "14", "15"});
    // The trigger aborts any update that writes S_NUMBER = 3. Its text "refused" is what the shown
    // message is checked for.
    execSql(s.shop.toolList(),
            QStringLiteral("CREATE TRIGGER refuse_three BEFORE UPDATE ON Tool8 "
                           "WHEN NEW.S_NUMBER = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    s.open();
    s.tools().setRecNo(start);

    // guarded runs the command and returns false when it did not finish. The message goes through
    // ui, where it is recorded.
    const bool done = ui::guarded(nullptr, [&] {
        if (command == QLatin1String("up"))
            s.rules->moveUp();
        else if (command == QLatin1String("down"))
            s.rules->moveDown();
        else if (command == QLatin1String("tools"))
            s.rules->renumberTools();
        else if (command == QLatin1String("delete"))
            s.tools().remove();
        else
            s.setNumber(0.5);
    });

    // The refused save must reach guarded as a failure.
    QVERIFY(!done);
    // Exactly one message shows that the refused walk was reported once.
    QCOMPARE(ui::shownMessages().size(), 1);
    QVERIFY2(ui::shownMessages().first().contains(QLatin1String("refused")),
             qPrintable(ui::shownMessages().first()));
    QCOMPARE(fileRows(s.shop, s.a), rows);
    QCOMPARE(s.toolNumbersInFile(s.a), toolNumbers);
    QCOMPARE(s.tools().state(), Dataset::State::Browse);
    // The view shows the list as stored.
    QStringList shown;
    // Each row's T_NUMBER display value is read through the dataset, so the check covers what the
    // grid shows as well as the file.
    for (int i = 0; i < s.tools().recordCount(); ++i)
        shown << s.tools()
                     .displayValue(i, s.tools().fieldIndex(QStringLiteral("T_NUMBER")))
                     .toString();
    QCOMPARE(shown, toolNumbers);
}

QTEST_MAIN(TestToolSequence)
#include "tst_toolsequence.moc"

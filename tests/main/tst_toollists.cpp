// The commands on whole tool lists: search, part caption, Add, Copy and Delete Tool List, and
// the main window's wiring of the grids and tool buttons.
#include "MainFixture.h"

#include "data/DatasetModel.h"
#include "main/CopyListDialog.h"
#include "tools/ToolLibraryWindow.h"
#include "ui/DBGrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace corvane;
using namespace corvane::test;

namespace {

const QString ToolFields = QStringLiteral(
    "T_NUMBER, T_DESCRIPT, T_MATERIAL, T_RADIUS, T_DEPTH, T_STAND_OU, T_Z_OFFSET, T_COMP, "
    "S_NUMBER, S2_DESCRIP, T_HOLDER, T_MEMO, T_LIFE");
// These tool columns are filled in the source by fullTool, but copyToolList expects each of them
// to be null in the copy.
const QString ToolRest = QStringLiteral(
    "T_SIZE, T_TYPE, T_COOLANT, T_FEED, T_SPEED, T_INSERT, T_BRAND, T_PICTURE, T_ID, T_NUM_REQ");

// Every field of a tool list's header filled: "<FIELD>-<tag>", P_NUM_PARTS 25.
qint64 fullProgram(const TempShop& shop, const QString& part, const QString& tag)
{
    // There are 21 text columns. The first 16 (P_OPERATION to P_DIRECTORY) are the ones
    // copyToolList expects in the copy. The last five, and P_NUM_PARTS, are expected to stay null
    // there.
    const QStringList text{"P_OPERATION",    "P_CUSTOMER",     "P_PART_NAME",      "P_FILE_NAME",
                           "P_DATE",         "P_MACHINE",      "P_OP_DESCRIPTION", "P_VERSION",
                           "P_ASSY_NUMBER",  "P_PART_REV",     "P_ASSY_REV",       "P_CYCLE",
                           "P_MATERIAL",     "P_SKETCH",       "P_OP_REVISION",    "P_DIRECTORY",
                           "P_MACHINE_NAME", "P_MACHINE_TIME", "P_PICTURE",        "P_FIXTURE",
                           "P_SET_DATA"};
    QStringList sets;
    // The part number goes first because the first placeholder stands for P_PART_NUMBER. Each
    // column's value follows in list order.
    QVariantList binds{part};
    for (const QString& f : text) {
        sets << f;
        binds << f + QLatin1Char('-') + tag;
    }
    // The placeholder text is "?" followed by ", ?" repeated 21 times, which gives 22
    // placeholders: the part plus one per column. With tag "a", for example, P_CUSTOMER is stored
    // as "P_CUSTOMER-a". P_NUM_PARTS is the literal 25.
    execSql(shop.toolList(),
            QStringLiteral("INSERT INTO Programs (P_PART_NUMBER, %1, P_NUM_PARTS) VALUES (?%2, 25)")
                .arg(sets.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(text.size())),
            binds);
    // Returns the largest P_ID, taken as the key of the row just inserted.
    return queryValue(shop.toolList(), "SELECT MAX(P_ID) FROM Programs").toLongLong();
}

// A tool with every field filled; its sequence number is `sequence`.
void fullTool(const TempShop& shop, qint64 programId, double sequence)
{
    // QString::number gives "1" for 1.0 and "2.5" for 2.5, so those tools get texts such as "T1"
    // and "descr 2.5".
    const QString s = QString::number(sequence);
    // The first ? binds programId to S_ID and the second binds the sequence to S_NUMBER. The
    // remaining values follow ToolFields then ToolRest in order. T_MEMO is built with char(13,
    // 10), so it holds a CR LF line break.
    execSql(shop.toolList(),
            QStringLiteral("INSERT INTO Tool8 (S_ID, %1, %2) VALUES (?, 'T%3', 'descr %3', 'HSS', "
                           "'0.5', '12', '30', '1.25', 'L', ?, 'second %3', 'CAT40', "
                           "'memo' || char(13, 10) || '%3', '200', '10mm', 'DRILL', 'FLOOD', "
                           "'0.1', '2000', 'CCMT', 'Sandvik', 'p%3.jpg', 'ID%3', 7)")
                .arg(ToolFields, ToolRest, s),
            {programId, sequence});
}

// Runs one query per field instead of one multi-column select, and returns the values in the order
// of `fields`. The fields must be separated by exactly ", " to split correctly.
QVariantList row(const TempShop& shop, const QString& fields, const QString& table,
                 const QString& where, const QVariantList& binds)
{
    QVariantList out;
    for (const QString& f : fields.split(QStringLiteral(", ")))
        out << queryValue(shop.toolList(),
                          QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(f, table, where), binds);
    return out;
}

// Counts every row of the table, whatever list it belongs to.
int count(const TempShop& shop, const QString& table)
{
    return queryValue(shop.toolList(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table))
        .toInt();
}

// Reads the part number of the record Table1 currently stands on.
QString currentPart(ShopRun& run)
{
    return run.dm().Table1.fieldByName("P_PART_NUMBER").asString();
}

// Runs the Copy Program dialog from the tool-bar button: `fill` acts on the shown dialog (its
// text box, its buttons), which must then be closed.
void copyThroughDialog(ShopRun& run, const std::function<void(CopyListDialog&)>& fill,
                       const std::function<void()>& open = {})
{
    // Opening the dialog blocks in its own event loop, so the zero-time timer fires while the
    // dialog is up. `seen` proves the callback ran before the click returned.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        CopyListDialog* dialog = run.program->copyListDialog();
        // The dialog may appear a moment after the timer fires, so this polls until it is visible.
        QTRY_VERIFY(dialog->isVisible());
        seen = true;
        fill(*dialog);
        if (dialog->isVisible()) dialog->reject();
    });
    // A caller can pass another way of opening the dialog, such as the menu item, in place of the
    // tool-bar button.
    if (open)
        open();
    else
        QTest::mouseClick(run.main().iconButton(QStringLiteral("Copy Tool List")), Qt::LeftButton);
    QVERIFY(seen);
    QVERIFY(!run.program->copyListDialog()->isVisible());
}

} // namespace

class TestToolLists : public QObject
{
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void searchReachesFirstOfTwo();
    void gridShowsCurrentList_data();
    void gridShowsCurrentList();
    void caption_data();
    void caption();
    void addToolList();
    void copyToolList();
    void copyWithEmptyBox();
    void copyListWithoutTools();
    void copyWithoutAnyPartNumber();
    void cancelCopiesNothing();
    void deleteToolList();
    void deleteAnsweredNo();
    void deleteOnEmptyTable();
    void gridDeletion();
    void touchFlags();
    void addToolAndLibrary();
};

// Each row gives the part numbers stored, then the texts typed one after another into a freshly
// cleared box, then the part expected current after each text. Index i of `typed` pairs with index
// i of `current`.
void TestToolLists::search_data()
{
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QStringList>("typed"); // successive texts of the box
    QTest::addColumn<QStringList>("current");
    QTest::newRow("letter case does not count")
        << QStringList{"a100", "B200", "c300"} << QStringList{"A", "b", "C3"}
        << QStringList{"a100", "B200", "c300"};
    // Typing "zzz" matches no part number, and the list stays on B200, which "b" had reached.
    QTest::newRow("beyond every part number")
        << QStringList{"a100", "B200"} << QStringList{"b", "zzz"} << QStringList{"B200", "B200"};
    // "12" lands on "12" and not on "100", so the search finds the closest part number for the
    // full text, not just the first part that starts with "1".
    QTest::newRow("typing on") << QStringList{"1", "100", "12", "2"} << QStringList{"1", "12", "2"}
                               << QStringList{"1", "12", "2"};
    QTest::newRow("empty text keeps the list")
        << QStringList{"a100", "B200"} << QStringList{"b", ""} << QStringList{"B200", "B200"};
}

void TestToolLists::search()
{
    QFETCH(QStringList, parts);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, current);
    ShopRun run;
    for (const QString& p : parts)
        run.shop.addProgram(p);
    QVERIFY(run.start());
    QLineEdit* box = run.main().Edit1;
    for (int i = 0; i < typed.size(); ++i) {
        run.main().PartCaption->setText(QStringLiteral("stale"));
        box->clear();
        run.main().PartCaption->setText(QStringLiteral("stale"));
        if (typed[i].isEmpty())
            box->setText(QString()), run.main().search(QString());
        else
            QTest::keyClicks(box, typed[i]);
        QCOMPARE(currentPart(run), current[i]);
        QCOMPARE(run.main().PartCaption->text(), current[i]);
    }
}

// A list found far down is in sight in the program grid, whether the grid was shown when the
// list was found or only afterwards.
void TestToolLists::gridShowsCurrentList_data()
{
    QTest::addColumn<bool>("shownFirst");
    QTest::newRow("found while shown") << true;
    QTest::newRow("found while hidden") << false;
}

void TestToolLists::gridShowsCurrentList()
{
    QFETCH(bool, shownFirst);
    ShopRun run;
    // Zero-padding to two digits keeps the sort order numeric, so "P-33" sits in grid row 33 of
    // the 40 rows.
    for (int i = 0; i < 40; ++i)
        run.shop.addProgram(QStringLiteral("P-%1").arg(i, 2, 10, QLatin1Char('0')));
    QVERIFY(run.start());
    const auto show = [&] {
        run.main().show();
        QVERIFY(QTest::qWaitForWindowExposed(&run.main()));
    };
    if (shownFirst) show();
    run.main().search(QStringLiteral("P-33"));
    QCOMPARE(currentPart(run), QStringLiteral("P-33"));
    if (!shownFirst) show();
    ui::DBGrid* grid = run.main().Grid1;
    QCOMPARE(grid->currentIndex().row(), 33);
    // The current row's cell must lie entirely inside the viewport, meaning the grid scrolled to
    // it instead of only selecting it.
    const QRect cell = grid->visualRect(grid->currentIndex());
    QVERIFY2(grid->viewport()->rect().contains(cell),
             qPrintable(QStringLiteral("row 33 at y %1, viewport %2 high")
                            .arg(cell.y())
                            .arg(grid->viewport()->height())));
}

void TestToolLists::searchReachesFirstOfTwo()
{
    ShopRun run;
    // Two lists share part "100", with operations 10 and 20. "050" sorts before both and "200"
    // after them.
    run.shop.addProgram(QStringLiteral("050"));
    run.shop.addProgram(QStringLiteral("100"), QStringLiteral("10"));
    run.shop.addProgram(QStringLiteral("100"), QStringLiteral("20"));
    run.shop.addProgram(QStringLiteral("200"));
    QVERIFY(run.start());
    QCOMPARE(run.main().Grid1->model()->rowCount(), 4);
    QTest::keyClicks(run.main().Edit1, QStringLiteral("100"));
    // recNo 1 is the row right after "050", the first of the two "100" lists. The grid's third row
    // (index 2) keeps operation "20" in column 2.
    QCOMPARE(run.dm().Table1.recNo(), 1);
    QCOMPARE(run.main().PartCaption->text(), QStringLiteral("100  Oper: 10"));
    QCOMPARE(run.main().Grid1->model()->index(2, 2).data().toString(), QStringLiteral("20"));
}

void TestToolLists::caption_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("assembly");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("caption");
    // The caption joins the part, "  Assy: " with the assembly and "  Oper: " with the operation,
    // each joined with two spaces. A part is left out when its field is empty.
    QTest::newRow("operation") << "4711"
                               << ""
                               << "20"
                               << "4711  Oper: 20";
    QTest::newRow("assembly and operation") << "4711"
                                            << "9"
                                            << "20"
                                            << "4711  Assy: 9  Oper: 20";
    QTest::newRow("assembly") << "4711"
                              << "9"
                              << ""
                              << "4711  Assy: 9";
    QTest::newRow("part only") << "4711"
                               << ""
                               << ""
                               << "4711";
}

void TestToolLists::caption()
{
    QFETCH(QString, part);
    QFETCH(QString, assembly);
    QFETCH(QString, operation);
    QFETCH(QString, caption);
    ShopRun run;
    run.shop.addProgram(QStringLiteral("1000"), QStringLiteral("10"));
    run.shop.addProgram(part, operation, assembly);
    QVERIFY(run.start());
    QCOMPARE(run.main().PartCaption->text(), QStringLiteral("1000  Oper: 10"));
    run.dm().Table1.next();
    QCOMPARE(run.main().PartCaption->text(), caption);
    // Editing the fields changes the caption only at the next refresh.
    run.dm().Table1.edit();
    run.dm().Table1.fieldByName("P_OPERATION").setAsString(QStringLiteral("99"));
    QCOMPARE(run.main().PartCaption->text(), caption);
}

void TestToolLists::addToolList()
{
    ShopRun run;
    run.shop.addProgram(QStringLiteral("4711"));
    QVERIFY(run.start());
    run.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.main()));
    // The button must open an insert in Table1 with an empty caption. The grid shows one extra row
    // (2 in all) and takes the focus, so the user can type at once.
    QTest::mouseClick(run.main().iconButton(QStringLiteral("Add Tool List")), Qt::LeftButton);
    QCOMPARE(run.dm().Table1.state(), Dataset::State::Insert);
    QCOMPARE(run.main().Grid1->model()->rowCount(), 2);
    QCOMPARE(run.main().PartCaption->text(), QString());
    QVERIFY(run.main().Grid1->hasFocus());
    // Typed into the grid and left, the new list is stored.
    run.dm().Table1.fieldByName("P_PART_NUMBER").setAsString(QStringLiteral("5000"));
    // Posting the inserted record writes it to the Programs table, so the count reaches 2.
    run.dm().Table1.post();
    QCOMPARE(count(run.shop, "Programs"), 2);

    // The menu item does the same.
    run.main().AddToolListItem->trigger();
    QCOMPARE(run.dm().Table1.state(), Dataset::State::Insert);
}

void TestToolLists::copyToolList()
{
    ShopRun run;
    // The source list has every header field filled with tag "a" and P_NUM_PARTS 25. Its three
    // tools include the fractional sequence 2.5, which must survive the copy exactly.
    const qint64 source = fullProgram(run.shop, QStringLiteral("P1"), QStringLiteral("a"));
    for (double s : {1.0, 2.5, 3.0})
        fullTool(run.shop, source, s);
    // A second list with one tool makes sure only the source's tools are copied.
    const qint64 other = run.shop.addProgram(QStringLiteral("P9"));
    run.shop.addTools(other, {1});
    QVERIFY(run.start());
    run.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.main()));

    copyThroughDialog(run, [](CopyListDialog& dialog) {
        QCOMPARE(dialog.Label2->text(), QStringLiteral("P1"));
        QCOMPARE(dialog.Label1->text(), QStringLiteral("Copy"));
        QCOMPARE(dialog.Label3->text(), QStringLiteral("To New Part Number:"));
        QCOMPARE(dialog.size(), QSize(224, 162));
        QCOMPARE(dialog.Edit1->width(), 129);
        QTest::keyClicks(dialog.Edit1, QStringLiteral("P2"));
        // Return pressed in the box acts as OK.
        QTest::keyClick(dialog.Edit1, Qt::Key_Return); // OK is the default button
    });

    QVERIFY(ui::shownMessages().isEmpty());
    QCOMPARE(count(run.shop, "Programs"), 3);
    const qint64 copy =
        queryValue(run.shop.toolList(), "SELECT P_ID FROM Programs WHERE P_PART_NUMBER = 'P2'")
            .toLongLong();
    // The copy gets a new key above every existing list.
    QVERIFY(copy > other);
    // The header: P_OPERATION to P_DIRECTORY copied, the rest left empty.
    const QString copied = QStringLiteral(
        "P_OPERATION, P_CUSTOMER, P_PART_NAME, P_FILE_NAME, P_DATE, P_MACHINE, P_OP_DESCRIPTION, "
        "P_VERSION, P_ASSY_NUMBER, P_PART_REV, P_ASSY_REV, P_CYCLE, P_MATERIAL, P_SKETCH, "
        "P_OP_REVISION, P_DIRECTORY");
    QCOMPARE(row(run.shop, copied, "Programs", "P_ID = ?", {copy}),
             row(run.shop, copied, "Programs", "P_ID = ?", {source}));
    // These columns, including P_NUM_PARTS (25 in the source), must be null in the copy.
    for (const QVariant& v :
         row(run.shop,
             "P_MACHINE_NAME, P_MACHINE_TIME, P_PICTURE, P_NUM_PARTS, P_FIXTURE, P_SET_DATA",
             "Programs", "P_ID = ?", {copy}))
        QVERIFY(v.isNull());

    // The tools: T_NUMBER to T_LIFE and S_NUMBER copied under the copy's key, the rest empty.
    QCOMPARE(queryValue(run.shop.toolList(), "SELECT COUNT(*) FROM Tool8 WHERE S_ID = ?", {copy})
                 .toInt(),
             3);
    for (double s : {1.0, 2.5, 3.0}) {
        const QVariantList original =
            row(run.shop, ToolFields, "Tool8", "S_ID = ? AND S_NUMBER = ?", {source, s});
        QCOMPARE(row(run.shop, ToolFields, "Tool8", "S_ID = ? AND S_NUMBER = ?", {copy, s}),
                 original);
        for (const QVariant& v :
             row(run.shop, ToolRest, "Tool8", "S_ID = ? AND S_NUMBER = ?", {copy, s}))
            QVERIFY(v.isNull());
        QCOMPARE(original.at(1).toString(), QStringLiteral("descr %1").arg(s));
    }
    // The source is unchanged.
    QCOMPARE(queryValue(run.shop.toolList(), "SELECT COUNT(*) FROM Tool8 WHERE S_ID = ?", {source})
                 .toInt(),
             3);
    // P_PICTURE is not copied, and the source still keeps its own value.
    QCOMPARE(
        queryValue(run.shop.toolList(), "SELECT P_PICTURE FROM Programs WHERE P_ID = ?", {source})
            .toString(),
        QStringLiteral("P_PICTURE-a"));

    // The copy is current, with its tools in the tool grid.
    QCOMPARE(currentPart(run), QStringLiteral("P2"));
    // P_ASSY_NUMBER was copied, so the caption carries an assembly part after "P2".
    QVERIFY(run.main().PartCaption->text().startsWith(QStringLiteral("P2  Assy: ")));
    QCOMPARE(run.dm().Table2.recordCount(), 3);
    // The three lists sort as P1, P2 and P9, so the copy is row 1 and column 1 holds the part
    // number.
    QCOMPARE(run.main().Grid1->model()->rowCount(), 3);
    QCOMPARE(run.main().Grid1->model()->index(1, 1).data().toString(), QStringLiteral("P2"));

    // The box keeps its text and shows it selected next time.
    copyThroughDialog(run, [](CopyListDialog& dialog) {
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("P2"));
        QCOMPARE(dialog.Edit1->selectedText(), QStringLiteral("P2"));
        QCOMPARE(dialog.Label2->text(), QStringLiteral("P2"));
        QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    });
    QCOMPARE(count(run.shop, "Programs"), 3);
}

void TestToolLists::copyWithEmptyBox()
{
    ShopRun run;
    run.shop.addProgram(QStringLiteral("A1"));
    const qint64 source = run.shop.addProgram(QStringLiteral("P1"), QStringLiteral("10"));
    run.shop.addTools(source, {1, 2});
    run.shop.addProgram(QStringLiteral("Z1"));
    QVERIFY(run.start());
    // Moves from A1 to P1, the list to be copied.
    run.dm().Table1.next();
    QCOMPARE(currentPart(run), QStringLiteral("P1"));

    copyThroughDialog(run, [](CopyListDialog& dialog) {
        QVERIFY(dialog.Edit1->text().isEmpty());
        // OK with an empty box copies the list under its own part number, P1, with its header and
        // tools. That gives two P1 lists with operation 10 and 4 tools in all (2 original and 2
        // copied).
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    QCOMPARE(queryColumn(run.shop.toolList(),
                         "SELECT P_OPERATION FROM Programs WHERE P_PART_NUMBER = 'P1'"),
             (QVariantList{"10", "10"}));
    QCOMPARE(count(run.shop, "Tool8"), 4);
    // The first list with that part number in index order is current.
    QCOMPARE(run.dm().Table1.fieldByName("P_ID").asInteger(), source);
    // The original P1 stays current at recNo 1, not the copy, together with its 2 tools.
    QCOMPARE(run.dm().Table1.recNo(), 1);
    QCOMPARE(run.dm().Table2.recordCount(), 2);
}

void TestToolLists::copyListWithoutTools()
{
    ShopRun run;
    // P1 sorts first, so it is current at start. It has no tools, while P3 has two.
    run.shop.addProgram(QStringLiteral("P1"));
    const qint64 other = run.shop.addProgram(QStringLiteral("P3"));
    run.shop.addTools(other, {1, 2});
    QVERIFY(run.start());
    copyThroughDialog(run, [](CopyListDialog& dialog) {
        dialog.Edit1->setText(QStringLiteral("P2"));
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    QCOMPARE(count(run.shop, "Programs"), 3);
    // Copying a list without tools adds none, so only P3's two tools remain.
    QCOMPARE(count(run.shop, "Tool8"), 2);
    QCOMPARE(currentPart(run), QStringLiteral("P2"));
    QCOMPARE(run.dm().Table2.recordCount(), 0);
}

void TestToolLists::copyWithoutAnyPartNumber()
{
    ShopRun run;
    // The only list has no part number at all.
    execSql(run.shop.toolList(), "INSERT INTO Programs (P_OPERATION) VALUES ('10')");
    QVERIFY(run.start());
    copyThroughDialog(run, [](CopyListDialog& dialog) {
        dialog.Edit1->clear();
        // With no part number and an empty box, OK inserts nothing and shows no message.
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
    });
    QCOMPARE(count(run.shop, "Programs"), 1);
    QVERIFY(ui::shownMessages().isEmpty());
}

void TestToolLists::cancelCopiesNothing()
{
    ShopRun run;
    run.shop.addProgram(QStringLiteral("P1"));
    QVERIFY(run.start());
    copyThroughDialog(run, [](CopyListDialog& dialog) {
        dialog.Edit1->setText(QStringLiteral("P2"));
        // close() takes the same path as the window's close button. It must not copy even though
        // the box holds "P2".
        dialog.close();
    });
    // The menu item runs the same dialog.
    copyThroughDialog(
        run, [](CopyListDialog& dialog) { QTest::mouseClick(dialog.Button2, Qt::LeftButton); },
        [&] { run.main().CopyToolListItem->trigger(); });
    QCOMPARE(count(run.shop, "Programs"), 1);
}

void TestToolLists::deleteToolList()
{
    ShopRun run;
    const qint64 keep = run.shop.addProgram(QStringLiteral("A1"));
    run.shop.addTools(keep, {1, 2});
    const qint64 doomed = run.shop.addProgram(QStringLiteral("P1"));
    run.shop.addTools(doomed, {1, 2, 3, 4, 5});
    run.shop.addProgram(QStringLiteral("Z1"));
    QVERIFY(run.start());
    // Moves from A1 to P1, the list with five tools.
    run.dm().Table1.next();

    QTest::mouseClick(run.main().iconButton(QStringLiteral("Delete Tool List")), Qt::LeftButton);
    QCOMPARE(ui::shownMessages(), QStringList{"Delete P1 and all its Tools?"});
    // P1 and all five of its tools are gone. Only A1's two tools remain.
    QCOMPARE(count(run.shop, "Programs"), 2);
    QCOMPARE(count(run.shop, "Tool8"), 2);
    QCOMPARE(queryValue(run.shop.toolList(), "SELECT COUNT(*) FROM Tool8 WHERE S_ID = ?", {keep})
                 .toInt(),
             2);
    // The following list becomes current, the tool grid follows.
    QCOMPARE(currentPart(run), QStringLiteral("Z1"));
    QCOMPARE(run.main().PartCaption->text(), QStringLiteral("Z1"));
    // Z1 has no tools, so the tool grid is empty.
    QCOMPARE(run.dm().Table2.recordCount(), 0);

    // The last list deleted: the previous one becomes current.
    ui::clearShownMessages();
    // Z1 is now the last list. Deleting it moves back to A1, whose two tools show again.
    run.main().DeleteToolListItem->trigger();
    QCOMPARE(ui::shownMessages(), QStringList{"Delete Z1 and all its Tools?"});
    QCOMPARE(currentPart(run), QStringLiteral("A1"));
    QCOMPARE(run.dm().Table2.recordCount(), 2);
}

void TestToolLists::deleteAnsweredNo()
{
    ShopRun run;
    const qint64 id = run.shop.addProgram(QStringLiteral("P1"));
    run.shop.addTools(id, {1, 2});
    QVERIFY(run.start());
    // The confirmation is still shown, but answering No leaves the list and its tools in place.
    run.answer = QMessageBox::No;
    run.main().deleteToolList();
    QCOMPARE(ui::shownMessages(), QStringList{"Delete P1 and all its Tools?"});
    QCOMPARE(count(run.shop, "Programs"), 1);
    QCOMPARE(count(run.shop, "Tool8"), 2);
}

void TestToolLists::deleteOnEmptyTable()
{
    ShopRun run;
    QVERIFY(run.start());
    // With no list, the question shows an empty part name between "Delete" and "and". The table
    // then reports the empty dataset.
    run.main().deleteToolList();
    QCOMPARE(ui::shownMessages(),
             (QStringList{"Delete  and all its Tools?",
                          "Cannot perform this operation on an empty dataset"}));
}

void TestToolLists::gridDeletion()
{
    ShopRun run;
    const qint64 first = run.shop.addProgram(QStringLiteral("P1"));
    run.shop.addTools(first, {1, 2});
    run.shop.addProgram(QStringLiteral("P2"));
    QVERIFY(run.start());
    run.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.main()));

    // The tool grid asks first; Cancel keeps the row.
    ui::DBGrid* tools = run.main().Grid2;
    tools->setFocus();
    // Ctrl+Delete in the tool grid asks "Delete record?". Cancel leaves both tools, and Ok removes
    // one.
    run.answer = QMessageBox::Cancel;
    QTest::keyClick(tools, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(ui::shownMessages(), QStringList{"Delete record?"});
    QCOMPARE(count(run.shop, "Tool8"), 2);
    run.answer = QMessageBox::Ok;
    QTest::keyClick(tools, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(count(run.shop, "Tool8"), 1);

    // The program grid deletes at once and leaves the list's tools.
    ui::clearShownMessages();
    run.main().Grid1->setFocus();
    // The program grid deletes P1 without asking. Its remaining tool stays in Tool8, and P2
    // becomes current.
    QTest::keyClick(run.main().Grid1, Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(ui::shownMessages().isEmpty());
    QCOMPARE(count(run.shop, "Programs"), 1);
    QCOMPARE(count(run.shop, "Tool8"), 1);
    QCOMPARE(currentPart(run), QStringLiteral("P2"));
}

void TestToolLists::touchFlags()
{
    ShopRun run;
    const qint64 id = run.shop.addProgram(QStringLiteral("P1"));
    run.shop.addTools(id, {1});
    QVERIFY(run.start());
    run.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.main()));
    SessionState& state = run.program->state();
    QVERIFY(!state.programGridTouched && !state.toolGridTouched);

    ui::DBGrid* programs = run.main().Grid1;
    // The click aims at the centre of the first row's part-number cell.
    QTest::mouseClick(programs->viewport(), Qt::LeftButton, {},
                      programs->visualRect(programs->model()->index(0, 1)).center());
    QVERIFY(state.programGridTouched);
    QVERIFY(!state.toolGridTouched);

    state.programGridTouched = false;
    QTest::keyClick(run.main().Grid2, Qt::Key_Right);
    QVERIFY(state.toolGridTouched);
    QVERIFY(!state.programGridTouched);
}

void TestToolLists::addToolAndLibrary()
{
    ShopRun run;
    const qint64 id = run.shop.addProgram(QStringLiteral("P1"));
    run.shop.addTools(id, {1});
    QVERIFY(run.start());
    run.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.main()));

    // The menu item opens an insert in the tool grid, which shows one extra row and takes the
    // focus.
    run.main().AddToolItem->trigger();
    QCOMPARE(run.dm().Table2.state(), Dataset::State::Insert);
    QCOMPARE(run.main().Grid2->model()->rowCount(), 2);
    QVERIFY(run.main().Grid2->hasFocus());
    // Cancelling leaves Table2 out of Insert before the library window is opened.
    run.dm().Table2.cancel();

    QToolButton* library = run.main().iconButton(QStringLiteral("Tool Library"));
    QTest::mouseClick(library, Qt::LeftButton);
    QVERIFY(run.program->toolLibraryWindow()->isVisible());
    // The library opens without blocking the main window.
    QVERIFY(!run.program->toolLibraryWindow()->isModal());
    // Shown again while open, it stays the one window.
    QTest::mouseClick(library, Qt::LeftButton);
    QVERIFY(run.program->toolLibraryWindow()->isVisible());
}

QTEST_MAIN(TestToolLists)
#include "tst_toollists.moc"

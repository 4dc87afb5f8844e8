// The grid layouts and pick lists of the main window, taken from settings.mdb at start-up and
// applied again on request.
#include "MainFixture.h"

#include "data/DatasetModel.h"
#include "data/Schema.h"
#include "main/GridLayout.h"
#include "ui/DBGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace corvane;
using namespace corvane::test;

namespace {

// Collects the model columns the grid does not hide, in ascending order, so a test can check which
// columns a layout made visible while the hidden ones stay in the model.
QList<int> shownColumns(ui::DBGrid* grid)
{
    QList<int> out;
    for (int c = 0; c < grid->datasetModel()->columnCount(); ++c)
        if (!grid->isColumnHidden(c)) out << c;
    return out;
}

// Reads the column description from the grid's dataset model rather than from the view, so title,
// bound field, width and pick list are checked as the layout set them; QList::at asserts on an
// index outside the column list.
const GridColumn& column(ui::DBGrid* grid, int c)
{
    return grid->datasetModel()->columns().at(c);
}

// Returns the text the view's model gives for a cell; a row or column outside the model yields an
// invalid index and so an empty string.
QString cell(ui::DBGrid* grid, int row, int c)
{
    return grid->model()->index(row, c).data().toString();
}

} // namespace

class TestGridLayout : public QObject
{
    Q_OBJECT
private slots:
    void emptyHeadingsCloseUp();
    // Supplies one row per stored width, and QtTest runs widths once for each row.
    void widths_data();
    void widths();
    void rowsPastTheLastColumnAreIgnored();
    void keyFieldsAndUnknownFields();
    void readOnlyColumns();
    void pickListsMatchCapitals();
    void pickListsFollowTheTable();
    void noSettingsInProgramFolder();
    void capitals();
    void screenReadersSeeShownColumns();
    void screenReadersFindTheCurrentRow();
};

void TestGridLayout::emptyHeadingsCloseUp()
{
    ShopRun run;
    // One program row gives the grid a first data row, and P_CUSTOMER is then filled by SQL so the
    // Customer column has data to show.
    run.shop.addProgram(QStringLiteral("4711"), QStringLiteral("20"));
    execSql(run.shop.toolList(), QStringLiteral("UPDATE Programs SET P_CUSTOMER = 'Acme'"));
    run.clearSettings();
    run.addLayoutRow("grid1", "Part", "P_PART_NUMBER", 120);
    run.addLayoutRow("grid1", "Op", "P_OPERATION", 40);
    // Both the empty heading and the null heading (QString() is stored as NULL by addLayoutRow)
    // are tried here.
    run.addLayoutRow("grid1", "", "P_PART_NAME", 90);
    run.addLayoutRow("grid1", QString(), "P_MACHINE", 90);
    run.addLayoutRow("grid1", "Customer", "P_CUSTOMER", 150);
    QVERIFY(run.start());

    ui::DBGrid* grid = run.main().Grid1;
    // Column 0 stays hidden and the two headless rows take no place, so the fifth layout row,
    // Customer, closes up to column 3 instead of column 5.
    QCOMPARE(shownColumns(grid), (QList<int>{1, 2, 3}));
    QCOMPARE(column(grid, 1).title, QStringLiteral("Part"));
    QCOMPARE(column(grid, 2).title, QStringLiteral("Op"));
    QCOMPARE(column(grid, 3).title, QStringLiteral("Customer"));
    QCOMPARE(column(grid, 3).fieldName, QStringLiteral("P_CUSTOMER"));
    QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Customer"));
    QCOMPARE(grid->columnWidth(1), 120);
    QCOMPARE(grid->columnWidth(3), 150);
    QCOMPARE(cell(grid, 0, 1), QStringLiteral("4711"));
    QCOMPARE(cell(grid, 0, 3), QStringLiteral("Acme"));
    // Columns past the layout keep their designed binding, hidden.
    QCOMPARE(column(grid, 4).fieldName, QStringLiteral("P_PART_NAME"));
    // The program grid keeps 24 columns however few layout rows there are.
    QCOMPARE(grid->datasetModel()->columnCount(), 24);
}

void TestGridLayout::widths_data()
{
    // The cases keep 10 and 500 as stored, and show 100 for values just outside that span, for
    // zero, for a negative width and for a missing one.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("5") << QVariant(5) << 100;
    QTest::newRow("0") << QVariant(0) << 100;
    QTest::newRow("empty") << QVariant() << 100;
    QTest::newRow("10") << QVariant(10) << 10;
    QTest::newRow("500") << QVariant(500) << 500;
    QTest::newRow("501") << QVariant(501) << 100;
    QTest::newRow("negative") << QVariant(-20) << 100;
}

// Checks both the width recorded in the column description and the width the view really gives
// column 1, so the two cannot drift apart.
void TestGridLayout::widths()
{
    QFETCH(QVariant, stored);
    QFETCH(int, shown);
    ShopRun run;
    run.clearSettings();
    run.addLayoutRow("grid2", "Tool", "T_NUMBER", stored);
    QVERIFY(run.start());
    QCOMPARE(column(run.main().Grid2, 1).width, shown);
    QCOMPARE(run.main().Grid2->columnWidth(1), shown);
}

void TestGridLayout::rowsPastTheLastColumnAreIgnored()
{
    ShopRun run;
    run.clearSettings();
    const QStringList fields = schema::tool8Table().fieldNames();
    // The modulo wraps the field list: i = 24 binds fields[24], then i = 25 starts again at
    // fields[1], so rows 25 to 30 would rebind fields already in use.
    for (int i = 1; i <= 30; ++i)
        run.addLayoutRow("grid2", QStringLiteral("H%1").arg(i), fields[1 + (i - 1) % 24], 50);
    QVERIFY(run.start());

    ui::DBGrid* grid = run.main().Grid2;
    // The tool grid has 25 columns, the hidden key column plus 24, so only H1 to H24 find a column
    // and H25 to H30 are dropped.
    QCOMPARE(grid->datasetModel()->columnCount(), 25);
    QList<int> expected;
    for (int c = 1; c <= 24; ++c)
        expected << c;
    QCOMPARE(shownColumns(grid), expected);
    QCOMPARE(column(grid, 24).title, QStringLiteral("H24"));
    // Column 0 is not touched by any layout row and keeps its field name as title.
    QCOMPARE(column(grid, 0).title, QStringLiteral("S_COUNTER"));
}

void TestGridLayout::keyFieldsAndUnknownFields()
{
    ShopRun run;
    // addProgram returns the new program's id, and addTools gives that program one tool numbered
    // 1.
    const qint64 id = run.shop.addProgram(QStringLiteral("4711"));
    run.shop.addTools(id, {1});
    run.clearSettings();
    run.addLayoutRow("grid1", "Key", "P_ID");
    run.addLayoutRow("grid1", "Nothing", "NO_SUCH_FIELD");
    run.addLayoutRow("grid2", "Counter", "S_COUNTER");
    run.addLayoutRow("grid2", "Tool", "t_number");
    QVERIFY(run.start());

    ui::DBGrid* programs = run.main().Grid1;
    QCOMPARE(column(programs, 1).fieldName, QStringLiteral("P_ID"));
    QCOMPARE(cell(programs, 0, 1), QString::number(id));
    // A row naming no field leaves the column on its designed field, under the row's heading.
    QCOMPARE(column(programs, 2).fieldName, QStringLiteral("P_OPERATION"));
    QCOMPARE(column(programs, 2).title, QStringLiteral("Nothing"));

    ui::DBGrid* tools = run.main().Grid2;
    // The row naming S_COUNTER ends bound to S_ID, and its cell shows the program id.
    QCOMPARE(column(tools, 1).fieldName, QStringLiteral("S_ID"));
    QCOMPARE(column(tools, 1).title, QStringLiteral("Counter"));
    QCOMPARE(cell(tools, 0, 1), QString::number(id));
    // Bound as spelled in the row; the data still shows.
    QCOMPARE(column(tools, 2).fieldName, QStringLiteral("t_number"));
    QCOMPARE(cell(tools, 0, 2), QStringLiteral("1"));
}

// A row with read_only set must make its cells non-editable in the model, while a row without it
// leaves them editable.
void TestGridLayout::readOnlyColumns()
{
    ShopRun run;
    run.shop.addProgram(QStringLiteral("4711"));
    run.clearSettings();
    run.addLayoutRow("grid1", "Part", "P_PART_NUMBER", 80, true);
    run.addLayoutRow("grid1", "Oper", "P_OPERATION", 80, false);
    QVERIFY(run.start());
    QAbstractItemModel* model = run.main().Grid1->model();
    QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
}

void TestGridLayout::pickListsMatchCapitals()
{
    ShopRun run;
    run.shop.addProgram(QStringLiteral("4711"));
    execSql(run.shop.toolList(), QStringLiteral("UPDATE Programs SET P_CUSTOMER = 'Acme'"));
    run.clearSettings();
    // The customer column is bound in small letters on purpose, while the pick entries are spelled
    // in several capitalisations.
    run.addLayoutRow("grid1", "Customer", "p_customer");
    run.addLayoutRow("grid2", "Holder", "T_HOLDER");
    run.addPick("P_CUSTOMER", "Bergmann");
    run.addPick("t_holder", "CAT40 ER32");
    run.addPick("T_Holder", "BT30 SHRINK");
    run.addPick("T_HOLDER", "HSK63");
    QVERIFY(run.start());

    ui::DBGrid* programs = run.main().Grid1;
    // The column bound in small letters shows the data but gets no entries; the hidden column
    // still bound to P_CUSTOMER gets them.
    QCOMPARE(cell(programs, 0, 1), QStringLiteral("Acme"));
    // Pick entries are matched to columns by comparing their field name in capitals with the
    // column's field name as spelled, so "p_customer" matches nothing.
    QVERIFY(column(programs, 1).pickList.isEmpty());
    QCOMPARE(column(programs, 3).pickList, QStringList{"Bergmann"});
    for (int c = 0; c < 24; ++c)
        QVERIFY(c == 3 || column(programs, c).pickList.isEmpty());

    // In the tool grid the first column bound to T_HOLDER takes every entry, in table order.
    ui::DBGrid* tools = run.main().Grid2;
    const QStringList holders{"CAT40 ER32", "BT30 SHRINK", "HSK63"};
    QCOMPARE(column(tools, 1).pickList, holders);
    // Column 12 is bound to T_HOLDER by design, but the first matching column takes all the
    // entries, so it gets none.
    QVERIFY(column(tools, 12).pickList.isEmpty());

    // Editing a cell of that column offers the entries in a drop-down that takes any text.
    run.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.main()));
    run.main().Grid2->setFocus();
    // The tool grid has no rows here, so inserting one gives row 0 something to edit.
    run.dm().Table2.insert();
    const QModelIndex index = tools->model()->index(0, 1);
    tools->setCurrentIndex(index);
    tools->edit(index);
    // The editor is found by its object name among the grid's children, so it must exist while the
    // cell is being edited.
    auto* combo = tools->findChild<QComboBox*>(QStringLiteral("PickList"));
    QVERIFY(combo);
    QVERIFY(combo->isEditable());
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered << combo->itemText(i);
    QCOMPARE(offered, holders);
}

// rebuildPickLists reads the picklist table again, so a deleted entry disappears and a new one is
// added at the end, in table order.
void TestGridLayout::pickListsFollowTheTable()
{
    ShopRun run;
    run.clearSettings();
    run.addLayoutRow("grid2", "Type", "T_TYPE");
    run.addPick("T_TYPE", "DRILL");
    run.addPick("T_TYPE", "END MILL");
    QVERIFY(run.start());
    QCOMPARE(column(run.main().Grid2, 1).pickList, (QStringList{"DRILL", "END MILL"}));

    execSql(run.shop.settings(), QStringLiteral("DELETE FROM picklist WHERE item = 'DRILL'"));
    run.addPick("T_TYPE", "TAP");
    run.main().rebuildPickLists();
    QCOMPARE(column(run.main().Grid2, 1).pickList, (QStringList{"END MILL", "TAP"}));
}

void TestGridLayout::noSettingsInProgramFolder()
{
    // Declared before the run so it is destroyed after it: the program is reset before the
    // temporary folder is removed.
    QTemporaryDir programFolder;
    ShopRun run;
    run.shop.addProgram(QStringLiteral("4711"));
    run.clearSettings();
    run.addLayoutRow("grid1", "Part", "P_PART_NUMBER");
    run.addPick("T_HOLDER", "CAT40");
    // The program folder has no settings of its own, so the layout rows written to the shop's
    // settings must not be applied.
    QVERIFY(run.start(programFolder.path() + QLatin1Char('/')));
    QVERIFY(run.program->state().programFolder.startsWith(programFolder.path()));

    for (auto [grid, table] : {std::pair{run.main().Grid1, &schema::programsTable()},
                               std::pair{run.main().Grid2, &schema::tool8Table()}}) {
        const QStringList names = table->fieldNames();
        // Without a layout, every field of the designed table is a shown column, titled by its own
        // field name, in schema order.
        QCOMPARE(grid->datasetModel()->columnCount(), names.size());
        QCOMPARE(shownColumns(grid).size(), names.size());
        for (int c = 0; c < names.size(); ++c) {
            QCOMPARE(column(grid, c).title, names[c]);
            QCOMPARE(column(grid, c).fieldName, names[c]);
        }
    }
    // The pick entry still reaches column 12, the designed T_HOLDER column.
    QCOMPARE(column(run.main().Grid2, 12).pickList, QStringList{"CAT40"});
    // The part caption still shows the first program, so the data loads without the layouts.
    QCOMPARE(run.main().PartCaption->text(), QStringLiteral("4711"));
}

void TestGridLayout::capitals()
{
    // Underscores and digits pass through unchanged along with the letters.
    QCOMPARE(GridLayout::capitals(QStringLiteral("t_holder")), QStringLiteral("T_HOLDER"));
    // Only a to z change.
    QCOMPARE(GridLayout::capitals(QStringLiteral("p_\u00e4rt1")), QStringLiteral("P_\u00e4RT1"));
}

// Assistive technology reads the grids as tables of their shown columns: the key columns and
// the columns a layout leaves out are not there, and every cell and title is found by its
// place among the shown ones.
void TestGridLayout::screenReadersSeeShownColumns()
{
    ShopRun run;
    const qint64 list = run.shop.addProgram(QStringLiteral("4711"), QStringLiteral("20"));
    run.shop.addTools(list, {1, 2});
    run.clearSettings();
    run.addLayoutRow("grid1", "Part", "P_PART_NUMBER", 120);
    run.addLayoutRow("grid1", "Op", "P_OPERATION", 40);
    run.addLayoutRow("grid2", "Tool", "T_NUMBER", 40);
    run.addLayoutRow("grid2", "Description", "T_DESCRIPT", 200);
    run.addLayoutRow("grid2", "Seq.", "S_NUMBER", 40);
    QVERIFY(run.start());
    MainWindow& main = run.main();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    struct Case
    {
        ui::DBGrid* grid;
        QStringList titles;
        QStringList firstRow;
    };
    // Each case lists the titles of the shown columns and the first row's text as a screen reader
    // should read them, column by column.
    const Case cases[] = {{main.Grid1, {"Part", "Op"}, {"4711", "20"}},
                          {main.Grid2, {"Tool", "Description", "Seq."}, {"1", "tool 1", "1"}}};
    for (const Case& c : cases) {
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(c.grid);
        QVERIFY(grid);
        QAccessibleTableInterface* table = grid->tableInterface();
        QVERIFY(table);
        // The accessible column count is the number of shown columns, 2 and 3, not the model's 24
        // or 25.
        QCOMPARE(table->columnCount(), int(c.titles.size()));
        QCOMPARE(table->rowCount(), c.grid->model()->rowCount());
        QStringList titles, firstRow;
        for (int column = 0; column < table->columnCount(); ++column) {
            titles << table->columnDescription(column);
            QAccessibleInterface* cell = table->cellAt(0, column);
            QVERIFY(cell);
            firstRow << cell->text(QAccessible::Name);
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            QCOMPARE(place->columnIndex(), column);
            QCOMPARE(place->rowIndex(), 0);
            // Each cell's column header is the title of its own shown column, not that of the
            // model column with the same number.
            QCOMPARE(place->columnHeaderCells().value(0)->text(QAccessible::Name),
                     c.titles[column]);
            // An empty rectangle would mean the cell maps to a hidden or absent column.
            QVERIFY(!cell->rect().isEmpty());
        }
        QCOMPARE(titles, c.titles);
        QCOMPARE(firstRow, c.firstRow);

        // Walking the children finds only shown titles and cells, each at its own number.
        QCOMPARE(grid->childCount(), (table->rowCount() + 1) * (table->columnCount() + 1));
        // The child count has one extra row for the titles and one extra column for the row
        // indicators: the tool grid's 2 rows and 3 shown columns give 3 × 4 = 12 children.
        QStringList headers;
        for (int i = 0; i < grid->childCount(); ++i) {
            QAccessibleInterface* child = grid->child(i);
            QVERIFY(child);
            QCOMPARE(grid->indexOfChild(child), i);
            if (child->role() == QAccessible::ColumnHeader)
                headers << child->text(QAccessible::Name);
        }
        QCOMPARE(headers, c.titles);
        // The key columns are hidden, so no header for them may appear among the children.
        QVERIFY(!headers.contains(QStringLiteral("P_ID")));
        QVERIFY(!headers.contains(QStringLiteral("S_COUNTER")));
    }

    // Moving about and changing rows with assistive technology listening.
    QAccessible::setActive(true);
    ui::DBGrid* tools = main.Grid2;
    // Choosing a cell of the second row must move the dataset cursor, which the next check reads
    // through recNo.
    tools->setCurrentIndex(tools->model()->index(1, 2));
    QCOMPARE(run.dm().Table2.recNo(), 1);
    QTest::keyClick(tools, Qt::Key_Insert);
    // Insert adds a pending row that the accessible table counts at once; Escape drops it, and the
    // count is read back after assistive technology is switched off.
    QCOMPARE(QAccessible::queryAccessibleInterface(tools)->tableInterface()->rowCount(), 3);
    QTest::keyClick(tools, Qt::Key_Escape);
    QAccessible::setActive(false);
    QCOMPARE(QAccessible::queryAccessibleInterface(tools)->tableInterface()->rowCount(), 2);
}

// From the start, each grid tells assistive technology which cell is current (the table's focus
// child, selected, on a shown column of the cursor's row) and what its row indicator marks; the
// delivered layouts hide the key column the cursor would otherwise start on.
void TestGridLayout::screenReadersFindTheCurrentRow()
{
    // No clearSettings here: the shop's delivered layouts are used, and the second program gives
    // Grid1 a second row to compare.
    ShopRun run;
    const qint64 list = run.shop.addProgram(QStringLiteral("4711"), QStringLiteral("20"));
    run.shop.addTools(list, {1, 2});
    run.shop.addProgram(QStringLiteral("4712"), QStringLiteral("10"));
    QVERIFY(run.start());
    MainWindow& main = run.main();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    const auto marker = [](QAccessibleInterface* cell) {
        return cell->tableCellInterface()->rowHeaderCells().value(0);
    };
    for (ui::DBGrid* grid : {main.Grid1, main.Grid2}) {
        QVERIFY(grid->isColumnHidden(0)); // the key column
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
        // Accessible column 0 is the first shown column, since model column 0 is hidden.
        QAccessibleInterface* current = table->focusChild();
        QVERIFY2(current, qPrintable(grid->objectName()));
        QCOMPARE(current->role(), QAccessible::Cell);
        QCOMPARE(current->tableCellInterface()->rowIndex(), 0);
        QCOMPARE(current->tableCellInterface()->columnIndex(), 0);
        QVERIFY(current->state().selected);
        QCOMPARE(table->tableInterface()->selectedCells(), QList<QAccessibleInterface*>{current});
        QCOMPARE(marker(current)->text(QAccessible::Description), QStringLiteral("current row"));
        QVERIFY(marker(current)->state().selected);
        // The row description joins the row's number, 1 for the first row, with its marks.
        QCOMPARE(table->tableInterface()->rowDescription(0), QStringLiteral("1, current row"));
        QAccessibleInterface* second = table->tableInterface()->cellAt(1, 0);
        // A row other than the current one has no mark and is not selected.
        QCOMPARE(marker(second)->text(QAccessible::Description), QString());
        QVERIFY(!marker(second)->state().selected);
    }

    // Coming into the tool grid, its current cell has the focus.
    QApplication::setActiveWindow(&main);
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // Tab focus reason stands for keyboard entry into the grid, after which the current cell must
    // report itself focused.
    main.Grid2->setFocus(Qt::TabFocusReason);
    QAccessibleInterface* tools = QAccessible::queryAccessibleInterface(main.Grid2);
    QVERIFY(tools->focusChild()->state().focused);

    // The row indicator's marks, in words, on the indicator and on the cells of the row.
    struct Step
    {
        // Holds the action to perform, the words expected on the row indicator afterwards, and
        // whether the row's cells carry those words too.
        std::function<void()> action;
        QString said;
        bool onCells;
    };
    Dataset& t2 = run.dm().Table2;
    // Insert and edit put the row into a pending state that is also said on its cells; Escape and
    // cancel return to a plain current row, marked on the indicator only.
    const Step steps[] = {
        {[&] { QTest::keyClick(main.Grid2, Qt::Key_Insert); }, "current row, new, not saved yet",
         true},
        {[&] { QTest::keyClick(main.Grid2, Qt::Key_Escape); }, "current row", false},
        {[&] { t2.edit(); }, "current row, being edited, not saved yet", true},
        {[&] { t2.cancel(); }, "current row", false},
    };
    for (const Step& step : steps) {
        step.action();
        QAccessibleInterface* current = tools->focusChild();
        QVERIFY(current);
        // After an insert the current row may sit elsewhere in the display, so the focus child is
        // checked against the dataset's display row.
        QCOMPARE(current->tableCellInterface()->rowIndex(), t2.currentDisplayRow());
        QCOMPARE(marker(current)->text(QAccessible::Description), step.said);
        QCOMPARE(current->text(QAccessible::Description), step.onCells ? step.said : QString());
    }
}

// QTEST_MAIN creates the application object and runs each private slot of TestGridLayout in turn
// as a test.
QTEST_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"

// The Tool Library window and its query buttons, driven through the real window against a
// temporary shop made by the database tool.

#include "common/TestSupport.h"

#include "data/Config.h"
#include "data/DatasetModel.h"
#include "data/SessionState.h"
#include "data/ShopData.h"
#include "tools/QueryEditor.h"
#include "tools/ToolLibraryWindow.h"
#include "tools/ToolSequence.h"
#include "ui/DBGrid.h"
#include "ui/MessageBox.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using namespace corvane;
using corvane::test::execSql;
using corvane::test::queryColumn;
using corvane::test::queryValue;

namespace {

using Filter = ToolLibraryWindow::Filter;

// The library of the tests, in stored (t_id) order.
struct LibraryTool
{
    // Each entry is inserted by init in array order, so the table's t_id follows this order. A
    // null descript is stored as SQL NULL, which is why tool 9 has no description.
    const char* number;
    const char* descript;
    const char* type;
    const char* size;
};
// These seven rows are the only library rows most tests see. The descriptions mix upper and lower
// case, a double quote, a bracket and a star so the find tests can check that these are matched as
// plain characters. Sizes are stored as text, so "order by t_size desc" gives 8, 6, 3, 16, 12, 10,
// 0.5.
const LibraryTool libraryTools[] = {
    {"9", nullptr, "Center", "3"},
    {"10", "Spot drill 90", "Drill", "10"},
    {"11", "Engraver 0.5", "Engrave", "0.5"},
    {"12", "end mill 12 rough", "Mill", "12"},
    {"13", "ENDMILL 6 finish", "Mill", "6"},
    {"14", "Tap M8 \"spiral\"", "Tap", "8"},
    {"15", "[old] chamfer *45", "Chamfer", "16"},
};

// Converts each value with QVariant::toString and keeps the order. This lets a column read
// straight from the database be compared with the text the grid shows.
QStringList strings(const QVariantList& values)
{
    QStringList out;
    for (const QVariant& v : values)
        out.append(v.toString());
    return out;
}

// The value of a field of the query's current row.
QString current(ToolLibraryWindow& form, const char* field)
{
    // Reads from DAOQuery1's current record, so the result follows the query cursor, not the grid
    // selection.
    return form.DAOQuery1.fieldByName(QString::fromLatin1(field)).asString();
}

// A column of the grid as shown, top to bottom.
QStringList gridColumn(ToolLibraryWindow& form, const char* field)
{
    // Goes through the grid's own model, so the test sees what is displayed rather than what the
    // query holds.
    DatasetModel* model = form.grid()->datasetModel();
    // The field is matched case-insensitively against each column's field name. If more than one
    // column matches, the last one wins; if none matches, the value stays -1.
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->columns()[c].fieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
            column = c;
    QStringList out;
    // One entry per model row, read through the default display role.
    for (int r = 0; r < model->rowCount(); ++r)
        out.append(model->index(r, column).data().toString());
    return out;
}

// Watches for the statement editor: whatever `inDialog` does runs while the modal editor is
// open; the editor is then closed from its title bar unless `inDialog` closed it.
class EditorWatch
{
public:
    // Filled in by the timer callback while the editor is open. The watch and the callback share
    // it, so the test can read it after the modal loop returns.
    struct Seen
    {
        bool opened = false;
        bool editHasFocus = false;
        QString number;
        QString spokenNumber; // what a screen reader reads for the number label
        QString text;
    };

    // The zero-delay timer fires at the next pass of the event loop. For a Ctrl+click this is
    // inside the modal editor's own loop, so the watch must be built before the click that opens
    // the editor.
    explicit EditorWatch(std::function<void(QueryEditor&)> inDialog = {})
        : m_seen(std::make_shared<Seen>())
    {
        // The callback captures the shared pointer by value, so the Seen record stays alive even
        // if the watch is destroyed before the timer fires.
        QTimer::singleShot(0, [seen = m_seen, inDialog] {
            // If no QueryEditor is the active modal widget when the timer fires, for example after
            // a plain click, the callback returns at once and opened stays false.
            // keysHeldAtTheClick relies on this.
            auto* dialog = qobject_cast<QueryEditor*>(QApplication::activeModalWidget());
            if (!dialog) return;
            seen->opened = true;
            seen->number = dialog->numberLabel()->text();
            // If no accessible interface is returned, spokenNumber stays empty.
            if (QAccessibleInterface* label =
                    QAccessible::queryAccessibleInterface(dialog->numberLabel()))
                seen->spokenNumber = label->text(QAccessible::Name);
            seen->text = dialog->statementEdit()->text();
            // Records whether the statement edit had focus when the editor appeared.
            seen->editHasFocus = dialog->focusWidget() == dialog->statementEdit();
            if (inDialog) inDialog(*dialog);
            // Closing the dialog ends its modal loop so the click that opened it can return. A
            // close here is not OK, so editorClosedFromTitleBarWritesNothing expects the stored
            // statement to be unchanged after it.
            if (dialog->isVisible()) dialog->close();
        });
    }
    // Gives read-only access to the record. Reading it before the timer has fired shows the
    // default values.
    const Seen* operator->() const { return m_seen.get(); }

private:
    std::shared_ptr<Seen> m_seen;
};

} // namespace

// Each test gets a fresh temporary shop from init. The window and its data objects are made later
// by OPEN_WINDOW, once the test has added its rows, and cleanup tears them down again.
class TestToolLibrary : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAtCreation();
    void closingKeepsFilterFindAndRow_data();
    void closingKeepsFilterFindAndRow();
    void typeAtCreationChangesNothing();
    void filterChoices_data();
    void filterChoices();
    void filterPutsCursorOnFirstRow();
    void find_data();
    void find();
    void findWithEmptyTextGoesToFirstDescription();
    void findFollowsTheShownOrder();
    void editedRowIsSavedWhenLeft();
    void editedRowIsSavedBeforeItGoes_data();
    void editedRowIsSavedBeforeItGoes();
    void ctrlDeleteAsks_data();
    void ctrlDeleteAsks();

    void addToToolList_data();
    void addToToolList();
    void addToToolListTwice();
    void addToToolListUsesCurrentToolList();
    void addToToolListFailures_data();
    void addToToolListFailures();
    void addToToolListWithEmptyResult();

    void ctrlClickStoresStatementThatAClickRuns();
    void keysHeldAtTheClick_data();
    void keysHeldAtTheClick();
    void emptyButtonReportsItsNumber();
    void statementIsReadAtEveryClick();
    void secondClickReadsNothing();
    void queryButtonKeepsFilterChoice();
    void editorShowsTheButtonClickedLast();
    void editorClosedFromTitleBarWritesNothing();
    void editorStoresEmptyText();
    void rejectedStatement();
    void failedStatementRunsAgain();
    void refusedStatement_data();
    void refusedStatement();

private:
    // Clicks query button `number` with the given modifier keys held.
    void clickButton(int number, Qt::KeyboardModifiers keys = Qt::NoModifier);
    void setStatement(int number, const QString& sql);
    void clickGridRow(int row);

    // Created first in init and destroyed last in cleanup, after the working directory has moved
    // out of its folder.
    std::unique_ptr<test::TempShop> m_shop;
    std::unique_ptr<SessionState> m_state;
    // The data module opened on the shop's tool list. Table1 is the current program and Table2 its
    // tools.
    std::unique_ptr<ShopData> m_dm;
    // Installs its hooks on the data module before the window exists, so the window's actions go
    // through the tool rules.
    std::unique_ptr<ToolSequence> m_sequence;
    std::unique_ptr<ToolLibraryWindow> m_form;
    qint64 m_pid = 0; // the current tool list: part "A100"
    // Part "B200", which init gives ten tools numbered 1 to 10.
    qint64 m_otherPid = 0;
    // init changes the working directory to the shop folder, so cleanup restores this one.
    QString m_savedDir;
};

void TestToolLibrary::init()
{
    // Saved before the shop folder becomes the working directory.
    m_savedDir = QDir::currentPath();
    m_shop = std::make_unique<test::TempShop>();
    // Every row gets the same values except number, description, size and type. The bound values
    // follow the placeholders in order: number, description, then size before type. The memo holds
    // a CR LF line break.
    for (const LibraryTool& t : libraryTools)
        execSql(m_shop->library(),
                QStringLiteral("INSERT INTO tools (t_number, t_descript, t_material, t_radius, "
                               "t_depth, t_stand_ou, t_z_offset, t_comp, s2_descrip, t_holder, "
                               "t_memo, t_life, t_size, t_type, t_coolant, t_feed, t_speed, "
                               "t_insert, t_brand, t_picture) VALUES (?, ?, 'HSS', '0.4', '20', "
                               "'35', '-0.02', 'D', 'purpose', 'ER32', 'line one\r\nline two', "
                               "'120', ?, ?, 'Flood', '0.1', '1200', 'none', 'Acme', 'pic.bmp')"),
                {QString::fromLatin1(t.number),
                 t.descript ? QVariant(QString::fromUtf8(t.descript)) : QVariant(),
                 QString::fromLatin1(t.size), QString::fromLatin1(t.type)});
    // A100 is made first. addToToolList checks that Table1 starts on it when the window opens.
    m_pid = m_shop->addProgram(QStringLiteral("A100"));
    m_otherPid = m_shop->addProgram(QStringLiteral("B200"));
    // B200 is given ten tools, so a tool added to it is numbered 11.
    m_shop->addTools(m_otherPid, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});

    // Inside init, a QVERIFY failure stops the current test.
    QVERIFY(QDir::setCurrent(m_shop->dir()));
    m_state = std::make_unique<SessionState>();
    // The trailing slash is part of the folder that Config is given, both here and in
    // setStatement.
    m_state->programFolder = m_shop->dir() + QLatin1Char('/');
    ui::clearShownMessages();
    // Any message box is answered OK, so no test waits on a dialog. ctrlDeleteAsks replaces this
    // answer for its own test.
    ui::setAutoAnswer([](const QString&, ui::Buttons) { return QMessageBox::Ok; });
}

void TestToolLibrary::cleanup()
{
    // The order is form, tool rules, data module, then state, so each object goes before the
    // objects it was built on.
    m_form.reset();
    m_sequence.reset();
    m_dm.reset();
    m_state.reset();
    // The directory is restored before m_shop.reset, so the shop folder is no longer the working
    // directory when it goes.
    QDir::setCurrent(m_savedDir);
    m_shop.reset();
    // Clears the automatic answer so it does not carry into the next test.
    ui::setAutoAnswer({});
}

// The data module, the tool rules and the window, made once the test has put its data in place.
#define OPEN_WINDOW()                                                                              \
    do {                                                                                           \
        m_dm = std::make_unique<ShopData>(m_shop->toolList(), nullptr);                            \
        m_sequence = std::make_unique<ToolSequence>(*m_dm, *m_state);                              \
        m_sequence->installHooks();                                                                \
        m_form = std::make_unique<ToolLibraryWindow>(*m_dm, *m_state);                             \
        m_form->show();                                                                            \
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));                                       \
    } while (false)

void TestToolLibrary::clickButton(int number, Qt::KeyboardModifiers keys)
{
    QTest::mouseClick(m_form->queryButton(number), Qt::LeftButton, keys);
    // Lets pending events and zero-delay timers run, such as EditorWatch's, before the test checks
    // anything.
    QCoreApplication::processEvents();
}

void TestToolLibrary::setStatement(int number, const QString& sql)
{
    // Writes through the same Config and folder the window reads from. A failed write stops the
    // test.
    QVERIFY(Config(m_state->programFolder).setSqlStatement(number, sql));
}

void TestToolLibrary::clickGridRow(int row)
{
    ui::DBGrid* grid = m_form->grid();
    // Uses column 1 of the row.
    const QRect cell = grid->visualRect(grid->datasetModel()->index(row, 1));
    // The rectangle is invalid when the cell is not in view, and the click would then miss.
    QVERIFY(cell.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // Confirms that the click moved the query cursor to that row.
    QCOMPARE(m_form->DAOQuery1.recNo(), row);
}

// ---- the window ----

void TestToolLibrary::windowAtCreation()
{
    OPEN_WINDOW();
    ToolLibraryWindow& form = *m_form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Tool Library"));
    // The window is expected to open at exactly 431 by 224 pixels.
    QCOMPARE(form.size(), QSize(431, 224));
    QVERIFY(form.isWindow());
    QVERIFY(form.DAOQuery1.isOpen());
    // Opens with the plain select and no order by, so rows come in stored order.
    QCOMPARE(form.DAOQuery1.sql(), QStringLiteral("select * from tools"));
    // Type is checked at creation even though no "order by t_type" has run.
    QVERIFY(form.filterButton(Filter::Type)->isChecked());
    QCOMPARE(form.DAOQuery1.recNo(), 0);

    // One column per field of tools, in table order, captioned with the field names.
    const QStringList fields = form.DAOQuery1.fieldNames();
    QCOMPARE(fields.first(), QStringLiteral("t_id"));
    // The tools table has 21 fields, and the grid is expected to show one column for each.
    QCOMPARE(fields.size(), 21);
    const QVector<GridColumn>& columns = form.grid()->datasetModel()->columns();
    QCOMPARE(columns.size(), fields.size());
    for (int c = 0; c < columns.size(); ++c)
        QCOMPARE(columns[c].title, fields[c]);
    // Stored order, matching the libraryTools array.
    QCOMPARE(gridColumn(form, "t_number"), QStringList({"9", "10", "11", "12", "13", "14", "15"}));

    // Eight buttons "1" to "8", 21 x 21, 25 apart.
    for (int n = 1; n <= 8; ++n) {
        QToolButton* b = form.queryButton(n);
        QVERIFY(b);
        QCOMPARE(b->text(), QString::number(n));
        QCOMPARE(b->size(), QSize(21, 21));
        // Each button's left edge is 25 pixels after the one before it.
        if (n > 1) QCOMPARE(b->x() - form.queryButton(n - 1)->x(), 25);
    }
    QCOMPARE(form.addToToolListButton()->text(), QStringLiteral("Add to Tool List"));
    QCOMPARE(form.closeButton()->text(), QStringLiteral("&Close"));
}

void TestToolLibrary::closingKeepsFilterFindAndRow_data()
{
    QTest::addColumn<bool>("titleBar");
    QTest::newRow("title bar") << true;
    QTest::newRow("Close button") << false;
}

void TestToolLibrary::closingKeepsFilterFindAndRow()
{
    QFETCH(bool, titleBar);
    OPEN_WINDOW();
    // After this click the query runs the Description statement.
    QTest::mouseClick(m_form->filterButton(Filter::Description), Qt::LeftButton);
    // "tap" lands on tool 14 even though its description is "Tap M8 ...", so the search ignores
    // case.
    QTest::keyClicks(m_form->findEdit(), QStringLiteral("tap"));
    QCOMPARE(current(*m_form, "t_number"), QStringLiteral("14"));

    // close() is what the title bar's close box does.
    if (titleBar)
        QVERIFY(m_form->close());
    else
        QTest::mouseClick(m_form->closeButton(), Qt::LeftButton);
    // The window is only hidden, so its filter choice, find text and cursor stay and show again as
    // they were.
    QVERIFY(!m_form->isVisible());
    m_form->show();

    QVERIFY(m_form->filterButton(Filter::Description)->isChecked());
    QCOMPARE(m_form->findEdit()->text(), QStringLiteral("tap"));
    QCOMPARE(m_form->DAOQuery1.sql(), ToolLibraryWindow::filterStatement(Filter::Description));
    QCOMPARE(current(*m_form, "t_number"), QStringLiteral("14"));
}

// ---- filter choices ----

void TestToolLibrary::typeAtCreationChangesNothing()
{
    OPEN_WINDOW();
    // Type is already checked, so clicking it again changes neither the statement nor the rows.
    QTest::mouseClick(m_form->filterButton(Filter::Type), Qt::LeftButton);
    QCOMPARE(m_form->DAOQuery1.sql(), QStringLiteral("select * from tools"));
    QCOMPARE(gridColumn(*m_form, "t_number"),
             QStringList({"9", "10", "11", "12", "13", "14", "15"}));

    // After moving to Size, choosing Type again does run its statement, "order by t_type".
    QTest::mouseClick(m_form->filterButton(Filter::Size), Qt::LeftButton);
    QTest::mouseClick(m_form->filterButton(Filter::Type), Qt::LeftButton);
    QCOMPARE(m_form->DAOQuery1.sql(), QStringLiteral("select * from tools order by t_type"));
    QCOMPARE(gridColumn(*m_form, "t_type"),
             QStringList({"Center", "Chamfer", "Drill", "Engrave", "Mill", "Mill", "Tap"}));
    // None of these clicks shows a message.
    QVERIFY(ui::shownMessages().isEmpty());
}

void TestToolLibrary::filterChoices_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("statement");
    QTest::newRow("Size") << int(Filter::Size)
                          << QStringLiteral("select * from tools order by t_size");
    QTest::newRow("Description") << int(Filter::Description)
                                 << QStringLiteral("select * from tools order by t_descript");
    QTest::newRow("None") << int(Filter::None)
                          << QStringLiteral("select * from tools order by t_id");
}

void TestToolLibrary::filterChoices()
{
    QFETCH(int, filter);
    QFETCH(QString, statement);
    OPEN_WINDOW();
    // The filter was stored as int in the test data, so it is cast back to Filter here.
    QTest::mouseClick(m_form->filterButton(Filter(filter)), Qt::LeftButton);
    QVERIFY(m_form->filterButton(Filter(filter))->isChecked());
    QVERIFY(!m_form->filterButton(Filter::Type)->isChecked());
    QCOMPARE(m_form->DAOQuery1.sql(), statement);
    // The grid shows the statement's rows in the statement's order.
    QCOMPARE(gridColumn(*m_form, "t_id"), strings(queryColumn(m_shop->library(), statement)));
    QVERIFY(ui::shownMessages().isEmpty());
}

void TestToolLibrary::filterPutsCursorOnFirstRow()
{
    OPEN_WINDOW();
    // The cursor is moved off row 0 first, so the return to row 0 can be seen.
    clickGridRow(4);
    // Choosing by keyboard runs the statement too.
    m_form->filterButton(Filter::Size)->setFocus();
    // The space bar checks the focused radio button, the same as a click.
    QTest::keyClick(m_form->filterButton(Filter::Size), Qt::Key_Space);
    QVERIFY(m_form->filterButton(Filter::Size)->isChecked());
    QCOMPARE(m_form->DAOQuery1.sql(), ToolLibraryWindow::filterStatement(Filter::Size));
    QCOMPARE(m_form->DAOQuery1.recNo(), 0);
    // The grid's current row follows the query cursor.
    QCOMPARE(m_form->grid()->currentIndex().row(), 0);
}

// ---- find ----

void TestToolLibrary::find_data()
{
    // Text typed into the find box, one key at a time.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("number"); // the current tool afterwards
    // Stored order: 9 (no description), 10 Spot drill, 11 Engraver, 12 end mill, 13 ENDMILL,
    // 14 Tap M8 "spiral", 15 [old] chamfer *45.
    QTest::newRow("e") << "e"
                       << "11";
    // "en" still lands on the engraver, the first stored row that matches.
    QTest::newRow("en") << "en"
                        << "11";
    // "end" matches "end mill 12 rough", tool 12.
    QTest::newRow("end") << "end"
                         << "12";
    // "endm" skips "end mill" because of its space and lands on "ENDMILL", tool 13.
    QTest::newRow("narrowed further") << "endm"
                                      << "13";
    // "end" had reached 12. The x finds nothing, and the cursor stays where the previous key left
    // it.
    QTest::newRow("no match keeps the row") << "endx"
                                            << "12";
    // The query opens on row 0, tool 9, and it never moves because no prefix of "zz" matches.
    QTest::newRow("no match from the start") << "zz"
                                             << "9";
    QTest::newRow("double quotes") << "tap m8 \"s"
                                   << "14";
    QTest::newRow("bracket as itself") << "[old"
                                       << "15";
    // The star is not a wildcard, so nothing matches and the cursor stays on tool 9.
    QTest::newRow("star is no wildcard") << "*mill"
                                         << "9";
    QTest::newRow("question mark is no wildcard") << "?ngr"
                                                  << "9";
    // "end mill " has already reached 12, and the hash keeps it there.
    QTest::newRow("hash is no wildcard") << "end mill #"
                                         << "12";
}

void TestToolLibrary::find()
{
    QFETCH(QString, typed);
    QFETCH(QString, number);
    OPEN_WINDOW();
    // keyClicks sends one key per character, and each key searches again.
    QTest::keyClicks(m_form->findEdit(), typed);
    QCOMPARE(current(*m_form, "t_number"), number);
    // The grid highlights the same row as the query cursor.
    QCOMPARE(m_form->grid()->currentIndex().row(), m_form->DAOQuery1.recNo());
    QVERIFY(ui::shownMessages().isEmpty());
}

void TestToolLibrary::findWithEmptyTextGoesToFirstDescription()
{
    OPEN_WINDOW();
    QTest::keyClicks(m_form->findEdit(), QStringLiteral("endm"));
    QCOMPARE(current(*m_form, "t_number"), QStringLiteral("13"));
    m_form->findEdit()->clear();
    // After the find box is cleared the cursor moves to tool 10. Tool 9 is skipped because its
    // description is null.
    QCOMPARE(current(*m_form, "t_number"), QStringLiteral("10"));
}

void TestToolLibrary::findFollowsTheShownOrder()
{
    OPEN_WINDOW();
    // Sizes as text, descending: 8, 6 (ENDMILL 6), 3, 16, 12 (end mill 12), 10, 0.5.
    setStatement(1, QStringLiteral("select * from tools order by t_size desc"));
    // Sizes are compared as text, so the order is 8, 6, 3, 16, 12, 10, 0.5.
    clickButton(1);
    QTest::keyClicks(m_form->findEdit(), QStringLiteral("end"));
    // "end" matches ENDMILL (size 6) first. In this order it comes before end mill (size 12), so
    // it is found at row 1.
    QCOMPARE(current(*m_form, "t_number"), QStringLiteral("13"));
    QCOMPARE(m_form->DAOQuery1.recNo(), 1);
}

// ---- editing library rows ----

void TestToolLibrary::editedRowIsSavedWhenLeft()
{
    OPEN_WINDOW();
    ui::DBGrid* grid = m_form->grid();
    // The field index is used as the grid column. windowAtCreation checks that columns follow
    // field order.
    const int column = int(m_form->DAOQuery1.fieldIndex(QStringLiteral("t_descript")));
    clickGridRow(2);
    grid->setCurrentIndex(grid->datasetModel()->index(2, column));
    // F2 opens the cell editor on the description of tool 11.
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit*>(editor));
    qobject_cast<QLineEdit*>(editor)->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Engraver 0.3"));
    // Return ends the cell edit, but the file still holds the old text.
    QTest::keyClick(editor, Qt::Key_Return);
    const QString sql = QStringLiteral("select t_descript from tools where t_number = '11'");
    QCOMPARE(queryValue(m_shop->library(), sql).toString(), QStringLiteral("Engraver 0.5"));

    // Moving to another row saves the changed row to the file.
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(queryValue(m_shop->library(), sql).toString(), QStringLiteral("Engraver 0.3"));
}

// A changed library row is not lost when another result replaces it or the window goes away.
void TestToolLibrary::editedRowIsSavedBeforeItGoes_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("another statement") << false;
    QTest::newRow("window closed") << true;
}

void TestToolLibrary::editedRowIsSavedBeforeItGoes()
{
    QFETCH(bool, closeWindow);
    OPEN_WINDOW();
    DatasetModel* model = m_form->grid()->datasetModel();
    const int column = int(m_form->DAOQuery1.fieldIndex(QStringLiteral("t_type")));
    // Editing through the model puts DAOQuery1 into edit mode without saving the row.
    QVERIFY(model->setData(model->index(1, column), QStringLiteral("Spot"), Qt::EditRole));
    QVERIFY(m_form->DAOQuery1.isEditing());
    if (closeWindow) {
        QVERIFY(m_form->close());
    } else {
        QTest::mouseClick(m_form->filterButton(Filter::Size), Qt::LeftButton);
        QCOMPARE(m_form->DAOQuery1.sql(), ToolLibraryWindow::filterStatement(Filter::Size));
    }
    // The row is saved before the statement is replaced or the window closes, so nothing is left
    // in edit mode.
    QVERIFY(!m_form->DAOQuery1.isEditing());
    QCOMPARE(queryValue(m_shop->library(),
                        QStringLiteral("select t_type from tools where t_number = '10'"))
                 .toString(),
             QStringLiteral("Spot"));
    QVERIFY(ui::shownMessages().isEmpty());
}

void TestToolLibrary::ctrlDeleteAsks_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestToolLibrary::ctrlDeleteAsks()
{
    QFETCH(bool, confirm);
    OPEN_WINDOW();
    // Only the OK/Cancel question is answered with the test's choice. Any other message box gets
    // OK.
    ui::setAutoAnswer([confirm](const QString&, ui::Buttons buttons) {
        if (buttons != ui::Buttons::OkCancel) return QMessageBox::Ok;
        return confirm ? QMessageBox::Ok : QMessageBox::Cancel;
    });
    clickGridRow(3);
    // Ctrl+Delete on the grid asks "Delete record?" before deleting.
    QTest::keyClick(m_form->grid(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(ui::shownMessages(), QStringList({"Delete record?"}));
    const QStringList left =
        strings(queryColumn(m_shop->library(), QStringLiteral("select t_number from tools")));
    // Row 3 is tool 12. It is gone from the file only when the question was answered OK.
    QCOMPARE(left.contains(QStringLiteral("12")), !confirm);
    QCOMPARE(m_form->DAOQuery1.recordCount(), confirm ? 6 : 7);
}

// ---- Add to Tool List ----

void TestToolLibrary::addToToolList_data()
{
    QTest::addColumn<QVariantList>("numbers"); // the list before
    QTest::addColumn<double>("expected");
    // The new number is the list's last number plus one, so 7 gives 8.
    QTest::newRow("last tool is 7") << QVariantList({1, 2, 7}) << 8.0;
    QTest::newRow("empty list") << QVariantList() << 1.0;
    // A list whose only tool has no number behaves like an empty list, and the new tool is
    // numbered 1.
    QTest::newRow("only tool without number") << QVariantList({QVariant()}) << 1.0;
    // 2.5 plus one gives 3.5, so fractional numbers are kept.
    QTest::newRow("fraction") << QVariantList({1, 2.5}) << 3.5;
}

void TestToolLibrary::addToToolList()
{
    QFETCH(QVariantList, numbers);
    QFETCH(double, expected);
    if (!numbers.isEmpty()) m_shop->addTools(m_pid, numbers);
    OPEN_WINDOW();
    // When the window opens, Table1 is on A100, the program that receives the tool.
    QCOMPARE(m_dm->Table1.fieldByName(QStringLiteral("P_ID")).asInteger(), m_pid);
    // The library file's bytes are saved to show later that adding does not write to the library.
    const QByteArray library = test::fileBytes(m_shop->library());
    clickGridRow(2); // tool 11, the engraver

    QTest::mouseClick(m_form->addToToolListButton(), Qt::LeftButton);
    QVERIFY2(ui::shownMessages().isEmpty(), qPrintable(ui::shownMessages().join('|')));

    Dataset& t2 = m_dm->Table2;
    // Browse state here means the new Table2 row was saved.
    QCOMPARE(t2.state(), Dataset::State::Browse);
    QCOMPARE(t2.fieldByName(QStringLiteral("S_NUMBER")).asFloat(), expected);
    const QVariant counter = t2.fieldByName(QStringLiteral("S_COUNTER")).value();
    const QString tool = m_shop->toolList();
    auto stored = [&](const char* field) {
        return queryValue(
            tool,
            QStringLiteral("select %1 from Tool8 where S_COUNTER = ?").arg(QLatin1String(field)),
            {counter});
    };
    QCOMPARE(stored("S_ID").toLongLong(), m_pid);
    QCOMPARE(stored("S_NUMBER").toDouble(), expected);
    // These twenty fields are copied from the library row and compared as text.
    const QStringList copied{"T_NUMBER",   "T_DESCRIPT", "T_MATERIAL", "T_RADIUS",   "T_DEPTH",
                             "T_STAND_OU", "T_Z_OFFSET", "T_COMP",     "S2_DESCRIP", "T_HOLDER",
                             "T_MEMO",     "T_LIFE",     "T_SIZE",     "T_TYPE",     "T_COOLANT",
                             "T_FEED",     "T_SPEED",    "T_INSERT",   "T_BRAND",    "T_PICTURE"};
    for (const QString& f : copied)
        QCOMPARE(stored(qPrintable(f)).toString(),
                 queryValue(m_shop->library(),
                            QStringLiteral("select %1 from tools where t_number = '11'").arg(f))
                     .toString());
    // T_ID and T_NUM_REQ are not copied and stay null.
    QVERIFY(stored("T_ID").isNull());
    QVERIFY(stored("T_NUM_REQ").isNull());
    // The program has its earlier tools plus exactly one new row.
    QCOMPARE(queryValue(tool, QStringLiteral("select count(*) from Tool8 where S_ID = ?"), {m_pid})
                 .toInt(),
             numbers.size() + 1);

    // The library cursor stays, the library file is untouched.
    QCOMPARE(m_form->DAOQuery1.recNo(), 2);
    QCOMPARE(test::fileBytes(m_shop->library()), library);
}

void TestToolLibrary::addToToolListTwice()
{
    m_shop->addTools(m_pid, {1, 2, 7});
    OPEN_WINDOW();
    // Row 5 is tool 14.
    clickGridRow(5);
    QTest::mouseClick(m_form->addToToolListButton(), Qt::LeftButton);
    QTest::mouseClick(m_form->addToToolListButton(), Qt::LeftButton);
    QVERIFY(ui::shownMessages().isEmpty());
    QCOMPARE(queryColumn(m_shop->toolList(),
                         QStringLiteral("select S_NUMBER from Tool8 where S_ID = ? and T_NUMBER "
                                        "= '14' order by S_NUMBER"),
                         {m_pid}),
             QVariantList({8.0, 9.0}));
    // Adding twice leaves the library at seven rows.
    QCOMPARE(queryValue(m_shop->library(), QStringLiteral("select count(*) from tools")).toInt(),
             7);
}

// The tool list current in the main window takes the tool, numbered after its own last tool.
void TestToolLibrary::addToToolListUsesCurrentToolList()
{
    m_shop->addTools(m_pid, {1, 2});
    OPEN_WINDOW();
    // Moving Table1 to its last record moves the current program to B200.
    m_dm->Table1.last(); // B200 with ten tools
    QCOMPARE(m_dm->Table1.fieldByName(QStringLiteral("P_ID")).asInteger(), m_otherPid);
    QTest::mouseClick(m_form->addToToolListButton(), Qt::LeftButton);
    // B200's ten tools make the new number 11.
    QCOMPARE(queryColumn(m_shop->toolList(),
                         QStringLiteral("select S_NUMBER from Tool8 where S_ID = ? order by "
                                        "S_NUMBER desc limit 1"),
                         {m_otherPid}),
             QVariantList({11.0}));
    // A100 still has only its two tools.
    QCOMPARE(queryValue(m_shop->toolList(),
                        QStringLiteral("select count(*) from Tool8 where S_ID = ?"), {m_pid})
                 .toInt(),
             2);
}

void TestToolLibrary::addToToolListFailures_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("message");
    // The statement fails, so DAOQuery1 is closed when Add to Tool List reads from it.
    QTest::newRow("closed query") << "select * from no_such_table"
                                  << "Cannot perform this operation on a closed dataset";
    // The query is open but has no T_NUMBER field to copy.
    QTest::newRow("field missing") << "select t_id, t_descript from tools"
                                   << "DAOQuery1: Field 'T_NUMBER' not found";
}

// The started tool row stays unsaved in the tool list, numbered, for the operator to finish.
void TestToolLibrary::addToToolListFailures()
{
    QFETCH(QString, statement);
    QFETCH(QString, message);
    m_shop->addTools(m_pid, {1, 2, 7});
    OPEN_WINDOW();
    // Button 4's failing statement shows its own message, which is cleared below so only the add's
    // message is compared.
    setStatement(4, statement);
    clickButton(4);
    ui::clearShownMessages();

    QTest::mouseClick(m_form->addToToolListButton(), Qt::LeftButton);
    QCOMPARE(ui::shownMessages(), QStringList({message}));
    Dataset& t2 = m_dm->Table2;
    // The Table2 row was started and numbered 8, seven plus one, but was never saved.
    QCOMPARE(t2.state(), Dataset::State::Insert);
    QCOMPARE(t2.fieldByName(QStringLiteral("S_NUMBER")).asFloat(), 8.0);
    // The file still holds only the three earlier tools.
    QCOMPARE(queryValue(m_shop->toolList(),
                        QStringLiteral("select count(*) from Tool8 where S_ID = ?"), {m_pid})
                 .toInt(),
             3);
}

void TestToolLibrary::addToToolListWithEmptyResult()
{
    m_shop->addTools(m_pid, {1, 2});
    OPEN_WINDOW();
    setStatement(1, QStringLiteral("select * from tools where t_type = 'none'"));
    clickButton(1);
    QCOMPARE(m_form->DAOQuery1.recordCount(), 0);
    QTest::mouseClick(m_form->addToToolListButton(), Qt::LeftButton);
    QVERIFY(ui::shownMessages().isEmpty());
    // With no library row to copy, a row is still saved, numbered 3 after 1 and 2, with the tool's
    // number and description null.
    QCOMPARE(queryValue(m_shop->toolList(),
                        QStringLiteral("select count(*) from Tool8 where S_ID = ? and S_NUMBER = "
                                       "3 and T_DESCRIPT is null and T_NUMBER is null"),
                        {m_pid})
                 .toInt(),
             1);
}

// ---- query buttons ----

void TestToolLibrary::ctrlClickStoresStatementThatAClickRuns()
{
    OPEN_WINDOW();
    const QString sql = QStringLiteral("select * from tools where t_type = 'Mill' order by t_size");
    {
        // The lambda runs inside the modal editor's event loop.
        EditorWatch watch([&](QueryEditor& editor) {
            QCOMPARE(editor.windowTitle(), QStringLiteral("SQL "));
            QVERIFY(editor.isModal());
            QTest::keyClicks(editor.statementEdit(), sql);
            // Return in the statement edit triggers OK, the default button, which stores the text.
            QTest::keyClick(editor.statementEdit(), Qt::Key_Return); // OK is the default button
        });
        // The click returns only after the editor has closed.
        clickButton(5, Qt::ControlModifier);
        QVERIFY(watch->opened);
        QCOMPARE(watch->number, QStringLiteral("5"));
        QCOMPARE(watch->text, QString());
        QVERIFY(watch->editHasFocus);
    }
    // The session state records which button the editor was opened for.
    QCOMPARE(m_state->queryButtonNumber, 5);
    QCOMPARE(Config(m_state->programFolder).sqlStatement(5), sql);
    // Storing runs nothing.
    QCOMPARE(m_form->DAOQuery1.sql(), QStringLiteral("select * from tools"));

    clickButton(5);
    QCOMPARE(m_form->DAOQuery1.sql(), sql);
    // Only the two Mill rows remain. Their sizes "12" and "6" sort as text, so 12 comes before 13.
    QCOMPARE(gridColumn(*m_form, "t_number"), QStringList({"12", "13"})); // sizes as text
    QCOMPARE(m_form->DAOQuery1.recNo(), 0);
    QVERIFY(ui::shownMessages().isEmpty());
}

void TestToolLibrary::keysHeldAtTheClick_data()
{
    QTest::addColumn<int>("keys");
    QTest::addColumn<bool>("bySpace"); // the focused button pressed with the space bar
    // Whether the press is expected to open the editor instead of running the statement.
    QTest::addColumn<bool>("editor");
    QTest::newRow("none") << int(Qt::NoModifier) << false << false;
    // Only Ctrl held alone opens the editor. Ctrl with Shift or Alt runs the statement.
    QTest::newRow("Ctrl") << int(Qt::ControlModifier) << false << true;
    QTest::newRow("Ctrl+Shift") << int(Qt::ControlModifier | Qt::ShiftModifier) << false << false;
    QTest::newRow("Ctrl+Alt") << int(Qt::ControlModifier | Qt::AltModifier) << false << false;
    QTest::newRow("Alt") << int(Qt::AltModifier) << false << false;
    QTest::newRow("Shift") << int(Qt::ShiftModifier) << false << false;
    QTest::newRow("Space") << int(Qt::NoModifier) << true << false;
    QTest::newRow("Ctrl+Space") << int(Qt::ControlModifier) << true << true;
}

void TestToolLibrary::keysHeldAtTheClick()
{
    QFETCH(int, keys);
    QFETCH(bool, bySpace);
    QFETCH(bool, editor);
    OPEN_WINDOW();
    const QString sql = QStringLiteral("select * from tools order by t_number desc");
    setStatement(6, sql);
    // A Ctrl+click before: the keys of each press count, not those of an earlier one.
    {
        EditorWatch first;
        clickButton(2, Qt::ControlModifier);
        QVERIFY(first->opened);
    }
    EditorWatch watch;
    if (bySpace) {
        m_form->queryButton(6)->setFocus();
        // The space bar press carries the held keys in the same way a mouse click does.
        QTest::keyClick(m_form->queryButton(6), Qt::Key_Space, Qt::KeyboardModifiers(keys));
        QCoreApplication::processEvents();
    } else {
        clickButton(6, Qt::KeyboardModifiers(keys));
    }
    QCOMPARE(watch->opened, editor);
    // queryButtonCtrl records whether this press counted as a Ctrl press.
    QCOMPARE(m_state->queryButtonCtrl, editor);
    QCOMPARE(m_state->queryButtonNumber, 6);
    // When the editor opened, nothing ran and the first statement is still shown.
    QCOMPARE(m_form->DAOQuery1.sql(), editor ? QStringLiteral("select * from tools") : sql);
    // The editor is closed without OK, so the stored statement is unchanged in every case.
    QCOMPARE(Config(m_state->programFolder).sqlStatement(6), sql);
}

void TestToolLibrary::emptyButtonReportsItsNumber()
{
    OPEN_WINDOW();
    clickButton(3);
    // The message names the button and carries its text exactly, CR LF included.
    QCOMPARE(ui::shownMessages(),
             QStringList({"No SQL statment for Button3\r\nCtrl-click button to set."}));
    QCOMPARE(m_form->DAOQuery1.sql(), QStringLiteral("select * from tools"));
    // The statement shown before stays open.
    QVERIFY(m_form->DAOQuery1.isOpen());
}

void TestToolLibrary::statementIsReadAtEveryClick()
{
    OPEN_WINDOW();
    // The statement is read from Config at each click, not kept from an earlier one.
    setStatement(2, QStringLiteral("select * from tools order by t_size"));
    clickButton(2);
    QCOMPARE(m_form->DAOQuery1.sql(), QStringLiteral("select * from tools order by t_size"));
    setStatement(2, QStringLiteral("select * from tools order by t_type"));
    clickButton(2);
    QCOMPARE(m_form->DAOQuery1.sql(), QStringLiteral("select * from tools order by t_type"));
}

void TestToolLibrary::secondClickReadsNothing()
{
    OPEN_WINDOW();
    setStatement(7, QStringLiteral("select * from tools order by t_id"));
    clickButton(7);
    QCOMPARE(m_form->DAOQuery1.recordCount(), 7);
    clickGridRow(3);
    // This row is added behind the window's back, after the first run.
    execSql(m_shop->library(), QStringLiteral("INSERT INTO tools (t_number) VALUES ('99')"));

    // Clicking the same button while its statement is still open does not run it again. The new
    // row stays unseen and the cursor stays on row 3.
    clickButton(7);
    QCOMPARE(m_form->DAOQuery1.recordCount(), 7);
    QCOMPARE(m_form->DAOQuery1.recNo(), 3);
    QVERIFY(ui::shownMessages().isEmpty());
}

void TestToolLibrary::queryButtonKeepsFilterChoice()
{
    OPEN_WINDOW();
    QTest::mouseClick(m_form->filterButton(Filter::Size), Qt::LeftButton);
    setStatement(8, QStringLiteral("select * from tools order by t_descript desc"));
    clickButton(8);
    // The query button leaves the Size choice checked.
    QVERIFY(m_form->filterButton(Filter::Size)->isChecked());
    // Size is still the chosen one: clicking it again runs nothing.
    QTest::mouseClick(m_form->filterButton(Filter::Size), Qt::LeftButton);
    QCOMPARE(m_form->DAOQuery1.sql(),
             QStringLiteral("select * from tools order by t_descript desc"));
}

void TestToolLibrary::editorShowsTheButtonClickedLast()
{
    OPEN_WINDOW();
    setStatement(2, QStringLiteral("select * from tools order by t_size"));
    setStatement(7, QStringLiteral("select * from tools order by t_type"));
    // Button 7's statement is run before the Ctrl+clicks.
    clickButton(7);
    {
        EditorWatch watch;
        clickButton(7, Qt::ControlModifier);
        QCOMPARE(watch->number, QStringLiteral("7"));
        // The number label's accessible name reads "Button number" followed by the number.
        QCOMPARE(watch->spokenNumber, QStringLiteral("Button number 7"));
        QCOMPARE(watch->text, QStringLiteral("select * from tools order by t_type"));
    }
    EditorWatch watch;
    // The editor now shows button 2 and its statement, not button 7, which was shown before.
    clickButton(2, Qt::ControlModifier);
    QVERIFY(watch->opened);
    QCOMPARE(watch->number, QStringLiteral("2"));
    QCOMPARE(watch->spokenNumber, QStringLiteral("Button number 2"));
    QCOMPARE(watch->text, QStringLiteral("select * from tools order by t_size"));
}

void TestToolLibrary::editorClosedFromTitleBarWritesNothing()
{
    OPEN_WINDOW();
    setStatement(4, QStringLiteral("select * from tools"));
    EditorWatch watch([](QueryEditor& editor) {
        // Text added to the stored statement before the editor is closed without OK.
        QTest::keyClicks(editor.statementEdit(), QStringLiteral(" where 1 = 0"));
        QVERIFY(editor.close());
    });
    clickButton(4, Qt::ControlModifier);
    QVERIFY(watch->opened);
    QCOMPARE(Config(m_state->programFolder).sqlStatement(4), QStringLiteral("select * from tools"));
}

// OK stores whatever is typed; an emptied statement makes the button report again.
void TestToolLibrary::editorStoresEmptyText()
{
    OPEN_WINDOW();
    setStatement(1, QStringLiteral("select * from tools order by t_size"));
    EditorWatch watch([](QueryEditor& editor) {
        editor.statementEdit()->clear();
        // OK stores the now empty text.
        QTest::mouseClick(editor.okButton(), Qt::LeftButton);
        // OK hides the editor, so the watch has nothing left to close.
        QVERIFY(!editor.isVisible());
    });
    clickButton(1, Qt::ControlModifier);
    QVERIFY(watch->opened);
    QCOMPARE(Config(m_state->programFolder).sqlStatement(1), QString());
    clickButton(1);
    QCOMPARE(ui::shownMessages(),
             QStringList({"No SQL statment for Button1\r\nCtrl-click button to set."}));
}

void TestToolLibrary::rejectedStatement()
{
    OPEN_WINDOW();
    setStatement(3, QStringLiteral("select * from tools order by no_such_field"));
    setStatement(4, QStringLiteral("select * from tools order by t_type"));
    // The database rejects the order by field, and its message names the field.
    clickButton(3);
    QCOMPARE(ui::shownMessages().size(), 1);
    QVERIFY2(ui::shownMessages().first().contains(QStringLiteral("no_such_field")),
             qPrintable(ui::shownMessages().first()));
    QVERIFY(!m_form->DAOQuery1.isOpen());
    // A failed statement leaves the query closed and the grid without rows.
    QCOMPARE(m_form->grid()->datasetModel()->rowCount(), 0);
    // The columns stay for the next result.
    QCOMPARE(m_form->grid()->datasetModel()->columnCount(), 21);

    // A working statement opens the query again.
    clickButton(4);
    QVERIFY(m_form->DAOQuery1.isOpen());
    QCOMPARE(gridColumn(*m_form, "t_type").first(), QStringLiteral("Center"));
    // The successful run shows no new message.
    QCOMPARE(ui::shownMessages().size(), 1);
}

// While the query is closed after a failure, clicking the failed statement again runs it again.
void TestToolLibrary::failedStatementRunsAgain()
{
    OPEN_WINDOW();
    setStatement(5, QStringLiteral("select * from holders"));
    clickButton(5);
    QCOMPARE(ui::shownMessages().size(), 1);
    QVERIFY(!m_form->DAOQuery1.isOpen());

    // The query is closed after the failure, so the same button runs the statement again and shows
    // a second message.
    clickButton(5);
    QCOMPARE(ui::shownMessages().size(), 2);

    // Once the missing table exists, the same statement succeeds.
    execSql(m_shop->library(), QStringLiteral("CREATE TABLE holders (h_id INTEGER PRIMARY KEY "
                                              "AUTOINCREMENT, t_descript TEXT)"));
    execSql(m_shop->library(), QStringLiteral("INSERT INTO holders (t_descript) VALUES ('ER32')"));
    clickButton(5);
    // The successful run adds no message.
    QCOMPARE(ui::shownMessages().size(), 2);
    QVERIFY(m_form->DAOQuery1.isOpen());
    QCOMPARE(m_form->DAOQuery1.recordCount(), 1);
    // Shown through the designed columns: the fields of this result that they name.
    QCOMPARE(gridColumn(*m_form, "t_descript"), QStringList({"ER32"}));
}

void TestToolLibrary::refusedStatement_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("delete") << "delete from tools";
    QTest::newRow("update") << "update tools set t_descript = 'x'";
    QTest::newRow("insert") << "insert into tools (t_number) values ('1')";
    QTest::newRow("schema") << "drop table tools";
    // A read is followed by a write, and the whole text is refused.
    QTest::newRow("two statements") << "select * from tools; delete from tools";
    // This statement returns rows but still changes data, and it is refused.
    QTest::newRow("delete returning") << "delete from tools returning *";
}

// Statements that do not return rows are refused with a message and change nothing; the
// statement shown before runs again on the next click.
void TestToolLibrary::refusedStatement()
{
    QFETCH(QString, statement);
    OPEN_WINDOW();
    setStatement(6, statement);
    setStatement(7, QStringLiteral("select * from tools"));
    // The library file's bytes are saved to show that the refusal writes nothing.
    const QByteArray before = test::fileBytes(m_shop->library());

    clickButton(6);
    QCOMPARE(ui::shownMessages(),
             QStringList{"Only a single read-only query can be run here. This statement was not "
                         "run; nothing was changed."});
    // A refused statement leaves the query closed, the same as a failed one.
    QVERIFY(!m_form->DAOQuery1.isOpen());
    QCOMPARE(m_form->grid()->datasetModel()->rowCount(), 0);
    QCOMPARE(test::fileBytes(m_shop->library()), before);

    // Button 7 runs its plain select, and all seven rows come back.
    clickButton(7);
    QVERIFY(m_form->DAOQuery1.isOpen());
    QCOMPARE(m_form->DAOQuery1.recordCount(), 7);
    // Running button 7 adds no message to the one shown for the refusal.
    QCOMPARE(ui::shownMessages().size(), 1);
    QCOMPARE(test::fileBytes(m_shop->library()), before);
}

// Creates the application object and runs each private slot, with init before it and cleanup after
// it.
QTEST_MAIN(TestToolLibrary)
#include "tst_toollibrary.moc"

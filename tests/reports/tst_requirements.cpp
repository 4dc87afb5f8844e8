// Tooling requirements: Calculate Required on the current tool list, and the Tooling
// Requirements window with its list, its print command filling FixtureRpt and ToolRpt, and its
// report commands.
#include "main/MainFixture.h"

#include "data/DataError.h"
#include "reports/ToolRequirements.h"
#include "reports/windows/ReportComponent.h"
#include "reports/windows/RequirementsWindow.h"
#include "tools/ToolSequence.h"
#include "ui/DBGrid.h"

#include <QAccessible>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace corvane;
using namespace corvane::test;

namespace {

// A tool list with the fields the requirements window shows; `parts` invalid: empty.
qint64 addList(const TempShop& shop, const QString& part, const QString& operation = {},
               const QVariant& parts = {}, const QString& fixture = {},
               const QString& fileName = {})
{
    const auto text = [](const QString& s) { return s.isNull() ? QVariant() : QVariant(s); };
    execSql(shop.toolList(),
            QStringLiteral("INSERT INTO Programs (P_PART_NUMBER, P_OPERATION, P_NUM_PARTS, "
                           "P_FIXTURE, P_FILE_NAME) VALUES (?, ?, ?, ?, ?)"),
            {text(part), text(operation), parts, text(fixture), text(fileName)});
    return queryValue(shop.toolList(), QStringLiteral("SELECT MAX(P_ID) FROM Programs"))
        .toLongLong();
}

// A tool numbered `sequence` with a life (a null text: empty) and a required number (invalid:
// empty); the other copied fields are "<tag>-<field>".
void addTool(const TempShop& shop, qint64 list, double sequence, const QString& life,
             const QVariant& required = {}, const QString& tag = {})
{
    QVariantList binds{list, sequence, life.isNull() ? QVariant() : QVariant(life), required};
    QString fields;
    QString marks;
    if (!tag.isEmpty()) {
        for (const char* f : {"T_ID", "T_TYPE", "T_DESCRIPT", "T_MATERIAL", "T_RADIUS", "T_DEPTH",
                              "T_STAND_OU", "T_SIZE", "T_INSERT", "T_BRAND"}) {
            fields += QStringLiteral(", ") + QLatin1String(f);
            marks += QStringLiteral(", ?");
            binds.append(tag + u'-' + QLatin1String(f));
        }
    }
    execSql(shop.toolList(),
            QStringLiteral("INSERT INTO Tool8 (S_ID, S_NUMBER, T_LIFE, T_NUM_REQ%1) "
                           "VALUES (?, ?, ?, ?%2)")
                .arg(fields, marks),
            binds);
}

// T_NUM_REQ of a list's tools in tool order, as text ("" for empty).
QStringList requiredNumbers(const TempShop& shop, qint64 list)
{
    QStringList out;
    for (const QVariant& v :
         queryColumn(shop.toolList(),
                     QStringLiteral("SELECT COALESCE(CAST(T_NUM_REQ AS TEXT), '') FROM Tool8 "
                                    "WHERE S_ID = ? ORDER BY S_NUMBER"),
                     {list}))
        out.append(v.toString());
    return out;
}

// The rows of a report table, each its fields joined by '|', in stored order.
QStringList reportRows(const TempShop& shop, const QString& table, const QStringList& fields)
{
    QStringList columns;
    for (const QString& f : fields)
        columns.append(QStringLiteral("COALESCE(%1, '')").arg(f));
    QStringList out;
    for (const QVariant& v :
         queryColumn(shop.toolList(), QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                          .arg(columns.join(QStringLiteral(" || '|' || ")), table)))
        out.append(v.toString());
    return out;
}

QStringList fixtureRows(const TempShop& shop)
{
    return reportRows(shop, QStringLiteral("FixtureRpt"),
                      {"f_part_number", "f_operation", "f_fixture", "f_filename", "f_num_parts"});
}

// ToolRpt rows as "t_descript|t_num_req".
QStringList toolRows(const TempShop& shop)
{
    return reportRows(shop, QStringLiteral("ToolRpt"), {"t_descript", "t_num_req"});
}

// Rows left in the report tables by an earlier print.
void oldReport(const TempShop& shop)
{
    execSql(shop.toolList(),
            QStringLiteral("INSERT INTO FixtureRpt (f_part_number) VALUES ('old 1'), ('old 2')"));
    execSql(shop.toolList(), QStringLiteral("INSERT INTO ToolRpt (t_descript) VALUES ('old')"));
}

QStringList listColumn(const RequirementsListModel& model, int column)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.text(row, column));
    return out;
}

void clickHeader(RequirementsListView* list, int column)
{
    QHeaderView* header = list->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
}

// The tool lists of the data module and the tool rules on its tool view, without windows.
struct RulesShop
{
    TempShop shop;
    SessionState state;
    std::unique_ptr<ShopData> dm;
    std::unique_ptr<ToolSequence> rules;

    void open()
    {
        dm = std::make_unique<ShopData>(shop.toolList(), nullptr);
        rules = std::make_unique<ToolSequence>(*dm, state);
        rules->installHooks();
    }
};

// The program on a temporary shop, with its requirements window.
struct RequirementsRun : ShopRun
{
    // The report windows the window opens close again at once, so a command that waits for
    // them returns.
    RequirementsWindow& form() const
    {
        RequirementsWindow& f = *program->requirementsWindow();
        if (!closesReportWindows) {
            closesReportWindows = true;
            const auto closeSoon = [](QWidget* window) {
                QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
            };
            QObject::connect(f.ReportComponent1, &ReportComponent::previewShown, closeSoon);
            QObject::connect(f.ReportComponent1, &ReportComponent::editorShown, closeSoon);
        }
        return f;
    }
    mutable bool closesReportWindows = false;
    RequirementsListModel& model() const { return *form().ListModel; }
    qint64 currentListId() const
    {
        return dm().Table1.fieldByName(QStringLiteral("P_ID")).asInteger();
    }
};

} // namespace

class tst_requirements : public QObject
{
    Q_OBJECT

private slots:
    void lifeValue_data();
    void lifeValue();
    void calculateRequired_data();
    void calculateRequired();
    void calculateRequiredWithoutToolLists();
    void calculateRequiredStopsOnABadLife();
    void calculateRequiredPassesTheSavingRules();

    void windowAndList();
    void listIsFilledOnce();
    void longListIsFilledWhenItsKeysArrive();
    void longListWaitsForTheMainWindowsKeys_data();
    void longListWaitsForTheMainWindowsKeys();
    void headerClicksSortAndReverse();
    void sortReadingCanBeCancelled();
    void printCommand_data();
    void printCommand();
    void printCopiesEveryToolField();
    void printLeavesOutADeletedList();
    void editReportDoesNotCalculate();
    void closeHidesAndKeepsTicks();
    void reportComponentSeesOnlyTheReportTables();
};

// ---- Calculate Required ----

void tst_requirements::lifeValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("error");

    const QString none;
    QTest::newRow("whole") << "30" << 30.0 << none;
    QTest::newRow("fraction") << "0.5" << 0.5 << none;
    QTest::newRow("blanks around") << " 2.5 " << 2.5 << none;
    QTest::newRow("exponent") << "1e2" << 100.0 << none;
    QTest::newRow("negative") << "-4" << -4.0 << none;
    QTest::newRow("letters") << "abc" << 0.0 << "'abc' is not a valid floating point value";
    QTest::newRow("decimal comma") << "0,5" << 0.0 << "'0,5' is not a valid floating point value";
    QTest::newRow("number then text")
        << "30 parts" << 0.0 << "'30 parts' is not a valid floating point value";
    QTest::newRow("blanks only") << "  " << 0.0 << "'  ' is not a valid floating point value";
    QTest::newRow("not a number") << "nan" << 0.0 << "'nan' is not a valid floating point value";
    QTest::newRow("infinite") << "inf" << 0.0 << "'inf' is not a valid floating point value";
}

void tst_requirements::lifeValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, error);
    double got = 0;
    QCOMPARE(errorOf([&] { got = requirements::lifeValue(text); }), error);
    if (error.isEmpty()) QCOMPARE(got, value);
}

void tst_requirements::calculateRequired_data()
{
    QTest::addColumn<QVariant>("parts");
    QTest::addColumn<QStringList>("lives");
    QTest::addColumn<QStringList>("required");
    QTest::addColumn<int>("cursor");

    const QVariant empty;
    // Every tool starts with T_NUM_REQ 7; a null life is an empty field.
    QTest::newRow("100 parts") << QVariant(100)
                               << QStringList{"30", "250",   "0.5",  QString(), "0",
                                              "-4", " 2.5 ", "33.4", "100"}
                               << QStringList{"3", "0", "200", "7", "7", "7", "40", "2", "1"} << 8;
    QTest::newRow("one part") << QVariant(1) << QStringList{"2", "1", "0.25"}
                              << QStringList{"0", "1", "4"} << 2;
    QTest::newRow("parts empty") << empty << QStringList{"30", "0.5"} << QStringList{"7", "7"} << 0;
    QTest::newRow("no parts") << QVariant(0) << QStringList{"30", "abc"} << QStringList{"7", "7"}
                              << 0;
    QTest::newRow("negative parts") << QVariant(-100) << QStringList{"30"} << QStringList{"7"} << 0;
    QTest::newRow("no tools") << QVariant(100) << QStringList{} << QStringList{} << -1;
}

void tst_requirements::calculateRequired()
{
    QFETCH(QVariant, parts);
    QFETCH(QStringList, lives);
    QFETCH(QStringList, required);
    QFETCH(int, cursor);

    RulesShop s;
    const qint64 list = addList(s.shop, QStringLiteral("4711"), QStringLiteral("10"), parts);
    const qint64 other = addList(s.shop, QStringLiteral("4712"), QStringLiteral("10"), 100);
    for (int i = 0; i < lives.size(); ++i)
        addTool(s.shop, list, i + 1, lives[i], 7);
    addTool(s.shop, other, 1, QStringLiteral("10"), 7);
    s.open();
    s.dm->Table2.last();

    QCOMPARE(errorOf([&] { requirements::calculateRequired(*s.dm); }), QString());
    QCOMPARE(requiredNumbers(s.shop, list), required);
    QCOMPARE(requiredNumbers(s.shop, other), QStringList{"7"});
    QCOMPARE(s.dm->Table2.recNo(), cursor);
    QCOMPARE(s.dm->Table2.state(), Dataset::State::Browse);
}

void tst_requirements::calculateRequiredWithoutToolLists()
{
    RulesShop s;
    s.open();
    QCOMPARE(errorOf([&] { requirements::calculateRequired(*s.dm); }), QString());
    QCOMPARE(s.dm->Table2.recordCount(), 0);
}

// The main window's button on 100 parts: a life that is no number stops the command on its row
// with the error box; the rows before it keep their new numbers, the rest are untouched.
void tst_requirements::calculateRequiredStopsOnABadLife()
{
    RequirementsRun run;
    const qint64 list = addList(run.shop, QStringLiteral("4711"), QStringLiteral("10"), 100);
    const QStringList lives{"30", "250", "0.5", QString(), "abc", "10"};
    for (int i = 0; i < lives.size(); ++i)
        addTool(run.shop, list, i + 1, lives[i], 7);
    QVERIFY(run.start());

    QToolButton* button = run.main().iconButton(QStringLiteral("Calculate Required"));
    QVERIFY(button);
    QCOMPARE(button->accessibleName(), QStringLiteral("Calculate Required"));
    run.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.main()));
    ui::clearShownMessages();
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(ui::shownMessages(), QStringList{"'abc' is not a valid floating point value"});
    QCOMPARE(requiredNumbers(run.shop, list), (QStringList{"3", "0", "200", "7", "7", "7"}));
    QCOMPARE(run.dm().Table2.recNo(), 4);
    QCOMPARE(run.main().Grid2->currentIndex().row(), 4);
    QCOMPARE(run.dm().Table2.state(), Dataset::State::Browse);
}

// Each new number is saved through the tool-row rules: a row numbered 0.5 renumbers the list
// when it is saved, and every tool after it still gets its number.
void tst_requirements::calculateRequiredPassesTheSavingRules()
{
    RulesShop s;
    const qint64 list = addList(s.shop, QStringLiteral("4711"), {}, 10);
    addTool(s.shop, list, 0.5, QStringLiteral("5"));
    addTool(s.shop, list, 7, QStringLiteral("10"));
    addTool(s.shop, list, 8, QStringLiteral("4"));
    addTool(s.shop, list, 9, QStringLiteral("2"));
    s.open();

    requirements::calculateRequired(*s.dm);
    QCOMPARE(queryColumn(s.shop.toolList(),
                         QStringLiteral("SELECT S_NUMBER FROM Tool8 ORDER BY S_NUMBER")),
             (QVariantList{1.0, 2.0, 3.0, 4.0}));
    QCOMPARE(requiredNumbers(s.shop, list), (QStringList{"2", "1", "2", "5"}));
    QCOMPARE(s.dm->Table2.recNo(), 3);
}

// ---- the requirements window ----

void tst_requirements::windowAndList()
{
    RequirementsRun run;
    addList(run.shop, QStringLiteral("B-200"), QStringLiteral("20"), 50, QStringLiteral("Vise 2"),
            QStringLiteral("O2000"));
    const qint64 padded = addList(run.shop, QStringLiteral("  a-100  "), QStringLiteral(" 10"), {},
                                  QStringLiteral("Plate "), QStringLiteral(" O1000.nc"));
    QVERIFY(run.start());
    RequirementsWindow& form = run.form();

    QVERIFY(!form.isVisible());
    QCOMPARE(form.windowTitle(), QStringLiteral("Tooling Requirements"));
    QCOMPARE(form.size(), QSize(334, 289));
    const QRect screen = form.screen()->availableGeometry();
    QVERIFY(qAbs(form.geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(form.geometry().center().y() - screen.center().y()) <= 1);
    QVERIFY(form.windowFlags() & Qt::Window);
    QVERIFY(form.windowFlags() & Qt::WindowMinMaxButtonsHint);
    QVERIFY(form.maximumSize().width() > 334); // resizable

    // The menu and the buttons.
    QMenu* edit = form.MenuBar->findChild<QMenu*>(QStringLiteral("EditMenu"));
    QVERIFY(edit);
    QCOMPARE(edit->title(), QStringLiteral("Edit"));
    QStringList items;
    for (QAction* a : edit->actions())
        items.append(a->text());
    QCOMPARE(items, (QStringList{"Edit Report", "Preview Report"}));
    QCOMPARE(form.PrintReportButton->text(), QStringLiteral("Print Report"));
    QCOMPARE(form.EditReportButton->text(), QStringLiteral("Edit Report"));
    QCOMPARE(form.CloseButton->text(), QStringLiteral("&Close"));

    // The list: six columns without header text, the last two to the right, one row per list
    // in part-number order, blanks trimmed, nothing ticked.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    RequirementsListView* list = form.List;
    QVERIFY(list->geometry().top() >= form.MenuBar->geometry().bottom());
    QVERIFY(list->geometry().bottom() < form.PrintReportButton->geometry().top());
    RequirementsListModel& model = run.model();
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(model.rowCount(), 2);
    const QList<int> widths{100,
                            60,
                            80,
                            80,
                            list->horizontalHeader()->defaultSectionSize(),
                            list->horizontalHeader()->defaultSectionSize()};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(list->columnWidth(c), widths[c]);
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), QString());
        QVERIFY(!model.headerData(c, Qt::Horizontal, Qt::AccessibleTextRole).toString().isEmpty());
        const int align = model.index(0, c).data(Qt::TextAlignmentRole).toInt();
        QCOMPARE(bool(align & Qt::AlignRight), c >= 4);
    }
    QCOMPARE(listColumn(model, 0), (QStringList{"a-100", "B-200"}));
    QStringList first;
    for (int c = 0; c < 6; ++c)
        first.append(model.index(0, c).data().toString());
    QCOMPARE(first, (QStringList{"a-100", "10", "Plate", "O1000.nc", "", QString::number(padded)}));
    QCOMPARE(model.index(1, 4).data().toString(), QStringLiteral("50"));
    QCOMPARE(model.tickedRows(), QList<int>{});
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));

    // Space ticks the current row, again unticks it.
    list->setFocus();
    list->setCurrentIndex(model.index(1, 2));
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(model.tickedRows(), QList<int>{1});
    QCOMPARE(model.index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(model.tickedRows(), QList<int>{});

    // What a screen reader hears.
    for (QWidget* w : std::initializer_list<QWidget*>{list, form.PrintReportButton,
                                                      form.EditReportButton, form.CloseButton}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a);
        QVERIFY2(!a->text(QAccessible::Name).remove(u'&').isEmpty(), qPrintable(w->objectName()));
    }
}

// The list holds the tool lists of start-up: lists added or deleted later do not come or go.
void tst_requirements::listIsFilledOnce()
{
    RequirementsRun run;
    addList(run.shop, QStringLiteral("A"));
    const qint64 b = addList(run.shop, QStringLiteral("B"));
    const qint64 c = addList(run.shop, QStringLiteral("C"));
    QVERIFY(run.start());
    run.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.form()));
    run.form().hide();

    run.main().search(QStringLiteral("B"));
    run.main().deleteToolList();
    run.main().search(QStringLiteral("C"));
    run.main().deleteToolList();
    run.dm().Table1.insert();
    run.dm().Table1.fieldByName(QStringLiteral("P_PART_NUMBER")).setAsString(QStringLiteral("AA"));
    run.dm().Table1.post();
    run.dm().Table1.first();
    run.dm().Table1.edit();
    run.dm().Table1.fieldByName(QStringLiteral("P_PART_NUMBER")).setAsString(QStringLiteral("A2"));
    run.dm().Table1.post();
    run.form().show();

    QCOMPARE(listColumn(run.model(), 0), (QStringList{"A", "B", "C"}));
    QCOMPARE(run.model().listId(1), b);
    QCOMPARE(run.model().listId(2), c);
}

// A long tool-list table is read in two steps; the list takes all its rows once the rest has
// come, without the start waiting for it.
void tst_requirements::longListIsFilledWhenItsKeysArrive()
{
    RequirementsRun run;
    execSql(run.shop.toolList(),
            QStringLiteral("INSERT INTO Programs (P_PART_NUMBER) WITH RECURSIVE n(i) AS "
                           "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                           "SELECT printf('L%03d', i) FROM n"),
            {});
    QVERIFY(run.start());
    QTRY_COMPARE(run.model().rowCount(), 600);
    QCOMPARE(run.model().data(run.model().index(0, 0)).toString(), QStringLiteral("L001"));
    QCOMPARE(run.model().data(run.model().index(599, 0)).toString(), QStringLiteral("L600"));
}

// A long table's keys are read on a thread: the window's own view of the tool lists starts its
// reading only once the main window's view has all its keys, so that the start shares the
// processors with one such reading, not two. Shown before that, the window reads them at once.
void tst_requirements::longListWaitsForTheMainWindowsKeys_data()
{
    QTest::addColumn<bool>("shownAtOnce");
    QTest::newRow("left hidden") << false;
    QTest::newRow("shown at once") << true;
}

void tst_requirements::longListWaitsForTheMainWindowsKeys()
{
    QFETCH(bool, shownAtOnce);
    RequirementsRun run;
    execSql(run.shop.toolList(),
            QStringLiteral("INSERT INTO Programs (P_PART_NUMBER) WITH RECURSIVE n(i) AS "
                           "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                           "SELECT printf('L%03d', i) FROM n"),
            {});
    QVERIFY(run.start());
    // The main window's view takes the rest of its keys on the event loop, not yet run.
    QVERIFY(!run.dm().Table1.hasAllKeys());
    QVERIFY(!run.form().DAOTable1.isOpen());
    if (shownAtOnce) {
        run.form().show();
        QCOMPARE(run.model().rowCount(), 600);
    }
    QTRY_VERIFY(run.dm().Table1.hasAllKeys());
    QTRY_COMPARE(run.model().rowCount(), 600);
    QVERIFY(run.form().DAOTable1.isOpen());
    QCOMPARE(run.model().data(run.model().index(599, 0)).toString(), QStringLiteral("L600"));
}

void tst_requirements::headerClicksSortAndReverse()
{
    RequirementsRun run;
    const qint64 b = addList(run.shop, QStringLiteral("B-2"), QStringLiteral("20"), 50);
    const qint64 a10 = addList(run.shop, QStringLiteral("a-10"), QStringLiteral("5"));
    const qint64 a9 = addList(run.shop, QStringLiteral("A-9"), QStringLiteral("100"), 7);
    QVERIFY(run.start());
    RequirementsWindow& form = run.form();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    RequirementsListModel& model = run.model();
    QCOMPARE(listColumn(model, 0), (QStringList{"a-10", "A-9", "B-2"})); // the index's order
    model.setTicked(0, true);                                            // a-10

    clickHeader(form.List, 0);
    QCOMPARE(listColumn(model, 0), (QStringList{"A-9", "a-10", "B-2"}));
    QCOMPARE(form.List->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    clickHeader(form.List, 0);
    QCOMPARE(listColumn(model, 0), (QStringList{"B-2", "a-10", "A-9"}));
    QCOMPARE(form.List->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Another column starts ascending again; numbers compare as numbers, empty first.
    clickHeader(form.List, 1);
    QCOMPARE(listColumn(model, 1), (QStringList{"5", "20", "100"}));
    clickHeader(form.List, 4);
    QCOMPARE(listColumn(model, 4), (QStringList{"", "7", "50"}));
    clickHeader(form.List, 4);
    QCOMPARE(listColumn(model, 4), (QStringList{"50", "7", ""}));
    clickHeader(form.List, 5);
    QCOMPARE(model.listId(0), b);
    QCOMPARE(model.listId(2), a9);

    // The tick went with its row.
    QCOMPARE(model.tickedRows(), QList<int>{1});
    QCOMPARE(model.listId(1), a10);
}

// Reading the texts for a sort can be cancelled; the rows then keep their order.
void tst_requirements::sortReadingCanBeCancelled()
{
    RequirementsRun run;
    for (const char* part : {"C", "A", "B"})
        addList(run.shop, QLatin1String(part));
    QVERIFY(run.start());
    RequirementsListModel& model = run.model();
    QList<int> seen;
    QVERIFY(!model.readAll([&](int done, int total) {
        seen << done << total;
        return false;
    }));
    QCOMPARE(seen, (QList<int>{0, 3}));
    QVERIFY(model.readAll());
    QCOMPARE(listColumn(model, 0), (QStringList{"A", "B", "C"}));
    QVERIFY(model.readAll([](int, int) { return false; })); // nothing left to read
}

// The print command over the lists ticked (by part number); the list may first be sorted by a
// column, which sets the order of the report rows.
void tst_requirements::printCommand_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<int>("sortColumn"); // -1: the list as filled
    QTest::addColumn<QStringList>("fixtures");
    QTest::addColumn<QStringList>("tools");
    QTest::addColumn<QString>("currentAfter");

    // Lists: P1 (two tools), P2 (no tools), P3 (the same tool as P1's first, 2 required).
    const QString p1 = QStringLiteral("P1|10|Vise|O1|100");
    const QString p2 = QStringLiteral("P2|20|||");
    const QString p3 = QStringLiteral("P3|30|Plate|O3|40");
    QTest::newRow("nothing ticked")
        << QStringList{} << -1 << QStringList{} << QStringList{} << "P2";
    QTest::newRow("a list without tools")
        << QStringList{"P2"} << -1 << QStringList{p2} << QStringList{} << "P2";
    QTest::newRow("the same tool in two lists")
        << QStringList{"P1", "P3"} << -1 << QStringList{p1, p3}
        << QStringList{"drill 8|3", "chamfer|", "drill 8|2"} << "P3";
    QTest::newRow("every list") << QStringList{"P1", "P2", "P3"} << -1 << QStringList{p1, p2, p3}
                                << QStringList{"drill 8|3", "chamfer|", "drill 8|2"} << "P3";
    // Sorted by fixture: "", "Plate", "Vise": P2, P3, P1.
    QTest::newRow("in the sorted order")
        << QStringList{"P1", "P3"} << 2 << QStringList{p3, p1}
        << QStringList{"drill 8|2", "drill 8|3", "chamfer|"} << "P1";
}

void tst_requirements::printCommand()
{
    QFETCH(QStringList, ticked);
    QFETCH(int, sortColumn);
    QFETCH(QStringList, fixtures);
    QFETCH(QStringList, tools);
    QFETCH(QString, currentAfter);

    RequirementsRun run;
    const qint64 p1 = addList(run.shop, QStringLiteral("P1"), QStringLiteral("10"), 100,
                              QStringLiteral("Vise"), QStringLiteral("O1"));
    addList(run.shop, QStringLiteral("P2"), QStringLiteral("20"));
    const qint64 p3 = addList(run.shop, QStringLiteral("P3"), QStringLiteral("30"), 40,
                              QStringLiteral("Plate"), QStringLiteral("O3"));
    const auto tool = [&](qint64 list, double seq, const QString& descr, const QVariant& req) {
        execSql(
            run.shop.toolList(),
            QStringLiteral(
                "INSERT INTO Tool8 (S_ID, S_NUMBER, T_DESCRIPT, T_NUM_REQ) VALUES (?, ?, ?, ?)"),
            {list, seq, descr, req});
    };
    tool(p1, 2, QStringLiteral("chamfer"), {});
    tool(p1, 1, QStringLiteral("drill 8"), 3);
    tool(p3, 1, QStringLiteral("drill 8"), 2);
    oldReport(run.shop);
    QVERIFY(run.start());
    run.main().search(QStringLiteral("P2"));

    RequirementsWindow& form = run.form();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    RequirementsListModel& model = run.model();
    if (sortColumn >= 0) clickHeader(form.List, sortColumn);
    for (int row = 0; row < model.rowCount(); ++row)
        model.setTicked(row, ticked.contains(model.text(row, 0)));

    QSignalSpy previews(form.ReportComponent1, &ReportComponent::previewRequested);
    QSignalSpy edits(form.ReportComponent1, &ReportComponent::editRequested);
    ui::clearShownMessages();
    QTest::mouseClick(form.PrintReportButton, Qt::LeftButton);

    QCOMPARE(fixtureRows(run.shop), fixtures);
    QCOMPARE(toolRows(run.shop), tools);
    QCOMPARE(previews.size(), 1);
    QCOMPARE(previews.at(0).at(0).toString(), QStringLiteral("requirement.qr2"));
    QCOMPARE(edits.size(), 0);
    // No message but the component's own about a missing template.
    for (const QString& m : ui::shownMessages())
        QVERIFY2(m.startsWith(QStringLiteral("Report file requirement.qr2")), qPrintable(m));
    QCOMPARE(run.dm().Table1.fieldByName(QStringLiteral("P_PART_NUMBER")).asString(), currentAfter);
    QCOMPARE(run.main().PartCaption->text().section(u' ', 0, 0), currentAfter);
    QCOMPARE(run.dm().Table2.recordCount(),
             int(queryValue(run.shop.toolList(),
                            QStringLiteral("SELECT COUNT(*) FROM Tool8 WHERE S_ID = ?"),
                            {run.currentListId()})
                     .toLongLong()));
    // The ticks stay for the next print.
    QCOMPARE(model.tickedRows().size(), ticked.size());

    // "Preview Report" in the Edit menu is the same command.
    QAction* previewItem = form.PreviewReportItem;
    previewItem->trigger();
    QCOMPARE(previews.size(), 2);
    QCOMPARE(fixtureRows(run.shop), fixtures);
    QCOMPARE(toolRows(run.shop), tools);
}

void tst_requirements::printCopiesEveryToolField()
{
    RequirementsRun run;
    const qint64 list = addList(run.shop, QStringLiteral("P1"), {}, 10);
    addTool(run.shop, list, 1, QStringLiteral("4"), 12, QStringLiteral("x"));
    QVERIFY(run.start());
    run.model().setTicked(0, true);
    run.form().PrintReportClick();

    const QStringList fields{"t_id",     "t_type",  "t_descript", "t_material",
                             "t_radius", "t_depth", "t_stand_ou", "t_size",
                             "t_insert", "t_brand", "t_num_req"};
    QStringList expected;
    for (int i = 0; i < fields.size() - 1; ++i)
        expected.append(QStringLiteral("x-") + fields[i].toUpper());
    expected.append(QStringLiteral("12"));
    QCOMPARE(reportRows(run.shop, QStringLiteral("ToolRpt"), fields),
             QStringList{expected.join(u'|')});
}

// A ticked tool list deleted since the list was filled is left out of both tables and named in
// a message; no other list's tools are copied in its place.
void tst_requirements::printLeavesOutADeletedList()
{
    RequirementsRun run;
    const qint64 a = addList(run.shop, QStringLiteral("A"), QStringLiteral("10"));
    const qint64 b = addList(run.shop, QStringLiteral("B"), QStringLiteral("20"));
    const qint64 c = addList(run.shop, QStringLiteral("C"));
    addTool(run.shop, a, 1, {}, {}, QStringLiteral("a"));
    addTool(run.shop, b, 1, {}, {}, QStringLiteral("b"));
    addTool(run.shop, c, 1, {}, {}, QStringLiteral("c"));
    QVERIFY(run.start());
    run.form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.form()));
    for (int row = 0; row < 3; ++row)
        run.model().setTicked(row, true);
    // A seek for A's ID would land on B, the next higher ID; one for C's on none, leaving the
    // current list in place.
    run.main().search(QStringLiteral("A"));
    run.main().deleteToolList();
    run.main().search(QStringLiteral("C"));
    run.main().deleteToolList();
    run.main().search(QStringLiteral("B"));

    QSignalSpy previews(run.form().ReportComponent1, &ReportComponent::previewRequested);
    ui::clearShownMessages();
    run.form().PrintReportClick();

    QCOMPARE(fixtureRows(run.shop), QStringList{"B|20|||"});
    QCOMPARE(toolRows(run.shop), QStringList{"b-T_DESCRIPT|"});
    QVERIFY(!ui::shownMessages().isEmpty());
    const QString message = ui::shownMessages().first();
    QVERIFY2(message.contains(QStringLiteral("A / 10 (ID %1)").arg(a)), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("C (ID %1)").arg(c)), qPrintable(message));
    QVERIFY(!message.contains(QStringLiteral("ID %1)").arg(b)));
    QCOMPARE(previews.size(), 1);
    QCOMPARE(run.currentListId(), b);
}

// Edit Report opens the template and leaves the report tables as the last print left them.
void tst_requirements::editReportDoesNotCalculate()
{
    RequirementsRun run;
    addList(run.shop, QStringLiteral("P1"));
    oldReport(run.shop);
    QVERIFY(run.start());
    RequirementsWindow& form = run.form();
    run.model().setTicked(0, true);
    const qint64 current = run.currentListId();

    QSignalSpy previews(form.ReportComponent1, &ReportComponent::previewRequested);
    QSignalSpy edits(form.ReportComponent1, &ReportComponent::editRequested);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.EditReportButton, Qt::LeftButton);
    form.EditReportItem->trigger();

    QCOMPARE(edits.size(), 2);
    QCOMPARE(edits.at(0).at(0).toString(), QStringLiteral("requirement.qr2"));
    QCOMPARE(edits.at(1).at(0).toString(), QStringLiteral("requirement.qr2"));
    QCOMPARE(previews.size(), 0);
    QCOMPARE(fixtureRows(run.shop), (QStringList{"old 1||||", "old 2||||"}));
    QCOMPARE(toolRows(run.shop), QStringList{"old|"});
    QCOMPARE(run.currentListId(), current);
}

void tst_requirements::closeHidesAndKeepsTicks()
{
    RequirementsRun run;
    addList(run.shop, QStringLiteral("P1"));
    addList(run.shop, QStringLiteral("P2"));
    QVERIFY(run.start());

    // The main window's "Requirements..." shows the window, not modally.
    run.main().RequirementsItem->trigger();
    RequirementsWindow& form = run.form();
    QVERIFY(form.isVisible());
    QVERIFY(!form.isModal());
    run.model().setTicked(1, true);
    QTest::mouseClick(form.CloseButton, Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QVERIFY(run.program->requirementsWindow()); // hidden, not gone

    run.main().RequirementsItem->trigger();
    QVERIFY(form.isVisible());
    QCOMPARE(run.model().tickedRows(), QList<int>{1});
}

void tst_requirements::reportComponentSeesOnlyTheReportTables()
{
    RequirementsRun run;
    QVERIFY(run.start());
    RequirementsWindow& form = run.form();
    ReportComponent& report = *form.ReportComponent1;
    QCOMPARE(report.parent(), &form);
    QVERIFY(!report.UseDataModules);
    QVERIFY(!report.ShowFilterBeforePrint);
    QVERIFY(report.PrintIfEmpty);
    QVERIFY(!report.UseModalPreview);
    QVERIFY(!report.UsePrinterSettings);
    QCOMPARE(report.UserSettings, ReportComponent::SqlEditing | ReportComponent::DatasetEditing |
                                      ReportComponent::BlockEditing |
                                      ReportComponent::ScriptEditing);
    QCOMPARE(report.HelpFile, QString());

    const auto offered = report.offeredDatasets();
    QCOMPARE(offered.size(), 2);
    QCOMPARE(offered.at(0).first.toLower(), QStringLiteral("daotable2"));
    QCOMPARE(offered.at(0).second, &form.DAOTable2);
    QCOMPARE(offered.at(1).first.toLower(), QStringLiteral("daotable3"));
    QCOMPARE(offered.at(1).second, &form.DAOTable3);
    QCOMPARE(form.DAOTable2.tableName(), QStringLiteral("FixtureRpt"));
    QCOMPARE(form.DAOTable3.tableName(), QStringLiteral("ToolRpt"));
    QCOMPARE(form.DAOTable1.indexName(), QStringLiteral("P_PART_NUMBER"));
    QCOMPARE(form.DAOTable1.connection(), &run.dm().DAODatabase1);
}

QTEST_MAIN(tst_requirements)
#include "tst_requirements.moc"

// Two programs on one tool-list file: a save over another program's change is refused, and a
// lock held by another program neither freezes the window nor loses what the grids show.
#include "MainFixture.h"
#include "data/DataError.h"
#include "data/QueryView.h"
#include "ui/DBGrid.h"
#include "ui/Style.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <sqlite3.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// Another program's connection holding the whole file (BEGIN EXCLUSIVE) while it lives. Like
// the program's own connections it waits for a reader that is still at work (a long table's keys
// are read on a thread of their own after the view opens).
class ExclusiveLock
{
public:
    explicit ExclusiveLock(const QString& file)
    {
        if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
                SQLITE_OK ||
            sqlite3_busy_timeout(m_db, 20000) != SQLITE_OK ||
            sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("cannot lock %s", qPrintable(file));
    }
    ~ExclusiveLock() { release(); }
    void release()
    {
        if (!m_db) return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

QString text(Dataset& ds, const char* field)
{
    return ds.fieldByName(QLatin1String(field)).asString();
}

int columnOf(const DatasetModel& model, const char* field)
{
    for (int c = 0; c < model.columns().size(); ++c)
        if (model.columns()[c].fieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Elapsed milliseconds of `work`.
qint64 timed(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return t.elapsed();
}

} // namespace

class TestSharedFile : public QObject
{
    Q_OBJECT

private slots:
    void saveOverAnotherProgramsChangeIsRefused_data();
    void saveOverAnotherProgramsChangeIsRefused();
    void changesToDifferentRowsAndDeletes();
    void editableQueryRefusesAChangedRow();
    void gridKeepsTypedValuesAfterARefusal();
    void lockedFileWhileTheViewMoves();
    void lockedRowsAreNotWaitedForWhilePainting();
    void longMessagesAreShownWhole();
};

void TestSharedFile::saveOverAnotherProgramsChangeIsRefused_data()
{
    QTest::addColumn<bool>("editBeforeOtherSave");
    QTest::addColumn<bool>("onTool");
    // B starts editing before A saves, or has only read (shown) the row before A saves.
    QTest::newRow("tool, editing before") << true << true;
    QTest::newRow("tool, read before") << false << true;
    QTest::newRow("tool list, editing before") << true << false;
    QTest::newRow("tool list, read before") << false << false;
}

void TestSharedFile::saveOverAnotherProgramsChangeIsRefused()
{
    QFETCH(bool, editBeforeOtherSave);
    QFETCH(bool, onTool);
    TempShop shop;
    const qint64 pid = shop.addProgram("A100", "10");
    shop.addTools(pid, {1, 2});
    ShopData a(shop.toolList(), nullptr);
    ShopData b(shop.toolList(), nullptr);
    Dataset& ta = onTool ? static_cast<Dataset&>(a.Table2) : a.Table1;
    Dataset& tb = onTool ? static_cast<Dataset&>(b.Table2) : b.Table1;
    const char* textField = onTool ? "T_DESCRIPT" : "P_PART_NAME";
    const char* otherField = onTool ? "T_SIZE" : "P_CUSTOMER";
    const QString table = onTool ? "Tool8" : "Programs";
    const QString keyField = onTool ? "S_COUNTER" : "P_ID";
    const qint64 key = tb.fieldByName(keyField).asInteger();
    QCOMPARE(text(tb, textField), onTool ? QStringLiteral("tool 1") : QString()); // B has read it

    if (editBeforeOtherSave) tb.edit();
    ta.edit();
    ta.fieldByName(textField).setAsString("from A");
    ta.fieldByName(otherField).setAsString("other from A");
    ta.post();
    QCOMPARE(text(ta, textField), QStringLiteral("from A")); // A shows its save
    if (!editBeforeOtherSave) tb.edit();
    tb.fieldByName(textField).setAsString("from B");

    const QString message = errorOf([&] { tb.post(); });
    // The row is named as the other program left it, as the user knows it.
    QVERIFY2(message.startsWith(onTool ? "The tool 1 \"from A\" was changed by another program"
                                       : "The tool list \"A100\", operation 10, was changed by "
                                         "another program"),
             qPrintable(message));
    const auto stored = [&](const QString& field) {
        return queryValue(
                   shop.toolList(),
                   QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(field, table, keyField),
                   {key})
            .toString();
    };
    QCOMPARE(stored(textField), QStringLiteral("from A")); // A's save stands
    // B stays in editing: its own text over the row as A left it.
    QCOMPARE(tb.state(), Dataset::State::Edit);
    QCOMPARE(text(tb, textField), QStringLiteral("from B"));
    QCOMPARE(text(tb, otherField), QStringLiteral("other from A"));

    // Saving again is B's choice: it goes through, and A's other field is kept.
    tb.post();
    QCOMPARE(tb.state(), Dataset::State::Browse);
    QCOMPARE(stored(textField), QStringLiteral("from B"));
    QCOMPARE(stored(otherField), QStringLiteral("other from A"));
    // A, which has not read B's save, is refused in turn.
    ta.edit();
    ta.fieldByName(textField).setAsString("A again");
    QVERIFY(errorOf([&] { ta.post(); }).contains("was changed by another program"));
}

void TestSharedFile::changesToDifferentRowsAndDeletes()
{
    TempShop shop;
    const qint64 pid = shop.addProgram("A100");
    shop.addTools(pid, {1, 2, 3});
    ShopData a(shop.toolList(), nullptr);
    ShopData b(shop.toolList(), nullptr);

    // Different rows of the same list: both saves stand.
    a.Table2.setRecNo(0);
    b.Table2.setRecNo(1);
    a.Table2.edit();
    b.Table2.edit();
    a.Table2.fieldByName("T_DESCRIPT").setAsString("first by A");
    b.Table2.fieldByName("T_DESCRIPT").setAsString("second by B");
    a.Table2.post();
    b.Table2.post();
    QCOMPARE(queryColumn(shop.toolList(), "SELECT T_DESCRIPT FROM Tool8 ORDER BY S_NUMBER"),
             QVariantList({"first by A", "second by B", "tool 3"}));

    // A row another program deleted: the save says so, nothing is written back.
    b.Table2.setRecNo(2);
    const qint64 gone = b.Table2.fieldByName("S_COUNTER").asInteger();
    a.Table2.setRecNo(2);
    a.Table2.remove();
    b.Table2.edit();
    b.Table2.fieldByName("T_DESCRIPT").setAsString("too late");
    const QString message = errorOf([&] { b.Table2.post(); });
    QVERIFY2(message.startsWith("The tool 3 \"too late\" could not be saved: another program "
                                "deleted it"),
             qPrintable(message));
    QCOMPARE(queryValue(shop.toolList(), "SELECT count(*) FROM Tool8 WHERE S_COUNTER = ?", {gone})
                 .toInt(),
             0);

    // A row saved twice by the same program is no conflict with itself.
    a.Table2.setRecNo(0);
    for (const char* value : {"once", "twice"}) {
        a.Table2.edit();
        a.Table2.fieldByName("T_DESCRIPT").setAsString(value);
        a.Table2.post();
    }
    QCOMPARE(
        queryValue(shop.toolList(), "SELECT T_DESCRIPT FROM Tool8 ORDER BY S_NUMBER").toString(),
        QStringLiteral("twice"));
}

void TestSharedFile::editableQueryRefusesAChangedRow()
{
    TempShop shop;
    const qint64 pid = shop.addProgram("A100");
    shop.addTools(pid, {1});
    ShopData dm(shop.toolList(), nullptr);
    QueryView q(&dm.DAODatabase1, "Query1");
    q.setSql("SELECT S_COUNTER, T_DESCRIPT FROM Tool8");
    q.open();
    QVERIFY(q.isEditable());
    // A column the statement does not read may change without a conflict; one it reads may not.
    execSql(shop.toolList(), "UPDATE Tool8 SET T_SIZE = 'changed elsewhere'");
    q.edit();
    q.fieldByName("T_DESCRIPT").setAsString("mine");
    q.post();
    QCOMPARE(queryValue(shop.toolList(), "SELECT T_DESCRIPT FROM Tool8").toString(),
             QStringLiteral("mine"));
    execSql(shop.toolList(), "UPDATE Tool8 SET T_DESCRIPT = 'theirs'");
    q.edit();
    q.fieldByName("T_DESCRIPT").setAsString("mine again");
    const QString message = errorOf([&] { q.post(); });
    QVERIFY2(message.startsWith("The row with S_COUNTER 1 was changed by another program"),
             qPrintable(message));
    QCOMPARE(queryValue(shop.toolList(), "SELECT T_DESCRIPT FROM Tool8").toString(),
             QStringLiteral("theirs"));
    q.post();
    QCOMPARE(queryValue(shop.toolList(), "SELECT T_DESCRIPT FROM Tool8").toString(),
             QStringLiteral("mine again"));
}

void TestSharedFile::gridKeepsTypedValuesAfterARefusal()
{
    ShopRun run;
    const qint64 pid = run.shop.addProgram("A100");
    run.shop.addTools(pid, {1, 2});
    QVERIFY(run.start());
    run.main().show();
    ui::DBGrid* grid = run.main().Grid2;
    Dataset& tools = run.dm().Table2;
    const int column = columnOf(*grid->datasetModel(), "T_DESCRIPT");
    QVERIFY(column >= 0);
    QCOMPARE(grid->model()->index(0, column).data().toString(), QStringLiteral("tool 1"));

    // Another station changes the first tool; here the user types over the old text.
    execSql(run.shop.toolList(), "UPDATE Tool8 SET T_DESCRIPT = 'theirs', T_SIZE = 'their size' "
                                 "WHERE S_NUMBER = 1");
    grid->setCurrentIndex(grid->model()->index(0, column));
    QVERIFY(grid->model()->setData(grid->model()->index(0, column), "typed here", Qt::EditRole));
    ui::clearShownMessages();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down); // leaving the row saves it
    QApplication::processEvents();
    QCOMPARE(ui::shownMessages().size(), 1);
    QVERIFY2(ui::shownMessages().first().startsWith("The tool 1 \"theirs\" was changed by another"),
             qPrintable(ui::shownMessages().first()));
    // The cursor stays on the row, still in editing, showing the typed text over their row.
    QCOMPARE(tools.recNo(), 0);
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(grid->selectionModel()->selectedIndexes(),
             QModelIndexList{grid->model()->index(0, column)});
    QCOMPARE(tools.state(), Dataset::State::Edit);
    QCOMPARE(grid->model()->index(0, column).data().toString(), QStringLiteral("typed here"));
    QCOMPARE(grid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("I"));
    QCOMPARE(text(tools, "T_SIZE"), QStringLiteral("their size"));

    // Leaving the row again is no answer: it is refused again and writes nothing.
    grid->setCurrentIndex(grid->model()->index(1, column));
    QApplication::processEvents();
    QCOMPARE(ui::shownMessages().size(), 2);
    QVERIFY2(ui::shownMessages().last().startsWith("Your change to the tool 1 \"typed here\" "
                                                   "has not been saved"),
             qPrintable(ui::shownMessages().last()));
    QCOMPARE(tools.recNo(), 0);
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(grid->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("I"));
    QCOMPARE(queryValue(run.shop.toolList(), "SELECT T_DESCRIPT FROM Tool8 WHERE S_NUMBER = 1")
                 .toString(),
             QStringLiteral("theirs"));

    // Enter saves the row on purpose, over the other change; then the row can be left.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(ui::shownMessages().size(), 2);
    QCOMPARE(tools.state(), Dataset::State::Browse);
    grid->setCurrentIndex(grid->model()->index(1, column));
    QCOMPARE(tools.recNo(), 1);
    QCOMPARE(queryValue(run.shop.toolList(),
                        "SELECT T_DESCRIPT || '/' || T_SIZE FROM Tool8 WHERE S_NUMBER = 1")
                 .toString(),
             QStringLiteral("typed here/their size"));
}

void TestSharedFile::lockedFileWhileTheViewMoves()
{
    ShopRun run;
    for (const char* part : {"A100", "B200"})
        run.shop.addTools(run.shop.addProgram(QString::fromLatin1(part)), {1, 2, 3});
    QVERIFY(run.start());
    run.main().show();
    QVERIFY(QTest::qWaitForWindowExposed(&run.main()));
    ShopData& dm = run.dm();
    ui::DBGrid* lists = run.main().Grid1;
    ui::DBGrid* tools = run.main().Grid2;
    QCOMPARE(text(dm.Table1, "P_PART_NUMBER"), QStringLiteral("A100"));
    const QString firstTools = text(dm.Table2, "S_ID");
    run.main().grab();

    ExclusiveLock lock(run.shop.toolList());
    ui::clearShownMessages();
    // The user moves to the next tool list: the tools cannot be read.
    const qint64 moveMs = timed(
        [&] { lists->setCurrentIndex(lists->model()->index(1, lists->currentIndex().column())); });
    QCOMPARE(ui::shownMessages().size(), 1);
    QVERIFY2(ui::shownMessages().first().contains("locked by another program"),
             qPrintable(ui::shownMessages().first()));
    QVERIFY(moveMs < Connection::LockTimeoutMs + 2000);
    // Both grids still show what they had, and agree.
    QCOMPARE(dm.Table1.recNo(), 0);
    QCOMPARE(lists->currentIndex().row(), 0);
    QCOMPARE(text(dm.Table2, "S_ID"), firstTools);
    QCOMPARE(dm.Table2.recordCount(), 3);
    QCOMPARE(tools->model()->rowCount(), 3);
    QVERIFY(dm.DAODatabase1.isLockedOut());

    // Painting and moving within what is shown never waits for the lock again.
    for (int i = 0; i < 5; ++i) {
        const qint64 paintMs = timed([&] {
            run.main().grab();
            QApplication::processEvents();
        });
        QVERIFY2(paintMs < Connection::LockTimeoutMs / 2, qPrintable(QString::number(paintMs)));
    }
    QCOMPARE(ui::shownMessages().size(), 1);
    QVERIFY(tools->model()->index(0, 0).data().isValid());

    // Once the lock is gone, the move works.
    lock.release();
    lists->setCurrentIndex(lists->model()->index(1, lists->currentIndex().column()));
    QCOMPARE(ui::shownMessages().size(), 1);
    QCOMPARE(text(dm.Table1, "P_PART_NUMBER"), QStringLiteral("B200"));
    QCOMPARE(dm.Table2.recordCount(), 3);
    QVERIFY(text(dm.Table2, "S_ID") != firstTools);
    QVERIFY(!dm.DAODatabase1.isLockedOut());
}

void TestSharedFile::lockedRowsAreNotWaitedForWhilePainting()
{
    // A view whose rows were never read: a grid painting it while another program holds the
    // file waits once, reports once, and later finds the rows when the lock is gone.
    TempShop shop;
    for (int i = 0; i < 300; ++i)
        shop.addProgram(QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')));
    ShopData dm(shop.toolList(), nullptr);
    DatasetModel model(&dm.DataSource1);
    model.setDesignedColumns();
    QStringList reported;
    model.onError = [&](const QString& message) { reported.append(message); };
    const int part = columnOf(model, "P_PART_NUMBER");
    QVERIFY(part >= 0);

    ExclusiveLock lock(shop.toolList());
    const QModelIndex far = model.index(250, part);
    const qint64 firstMs = timed([&] { QVERIFY(!model.data(far, Qt::DisplayRole).isValid()); });
    QVERIFY(firstMs >= Connection::LockTimeoutMs - 500); // the one wait
    for (int i = 0; i < 20; ++i) {
        const qint64 againMs =
            timed([&] { model.data(model.index(200 + i, part), Qt::DisplayRole); });
        QVERIFY2(againMs < Connection::LockTimeoutMs / 2, qPrintable(QString::number(againMs)));
    }
    QTest::qWait(50);
    QCOMPARE(reported.size(), 1); // once, after the paint
    QVERIFY2(reported.first().startsWith("Reading the tool lists failed: the database is locked"),
             qPrintable(reported.first()));
    // The rows read before the lock are still there.
    QCOMPARE(model.data(model.index(0, part), Qt::DisplayRole).toString(), QStringLiteral("P000"));

    // When the lock goes, the model asks for the rows again by itself.
    lock.release();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(changed.wait(3000));
    QCOMPARE(model.data(far, Qt::DisplayRole).toString(), QStringLiteral("P250"));
    QVERIFY(!dm.DAODatabase1.isLockedOut());
    QCOMPARE(reported.size(), 1);
}

void TestSharedFile::longMessagesAreShownWhole()
{
    // The messages above are long: in the program's style the box grows to show all of it.
    ui::applyStyle(*qApp);
    const QString text = QStringLiteral(
        "The tool 2 \"changed at station 2\" was changed by another program after it was read "
        "here, so your change was not saved. The row now shows that change with what you typed "
        "over it: save the row again (Enter) to put your values over it, or cancel your edit "
        "(Esc) to keep the other change.");
    int labelHeight = 0, neededHeight = 0, lineHeight = 0;
    QTimer::singleShot(200, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            labelHeight = label->height();
            neededHeight = label->heightForWidth(label->width());
            lineHeight = label->fontMetrics().height();
            box->accept();
        }
    });
    ui::showMessage(nullptr, text);
    qApp->setStyleSheet(QString());
    QVERIFY(lineHeight > 0);
    QVERIFY2(labelHeight >= neededHeight && labelHeight >= 3 * lineHeight,
             qPrintable(QStringLiteral("%1 of %2").arg(labelHeight).arg(neededHeight)));
}

QTEST_MAIN(TestSharedFile)
#include "tst_sharedfile.moc"

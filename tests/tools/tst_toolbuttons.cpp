// The tool commands as the operator reaches them in the main window: a click on a tool row,
// then the "Move Up" and "Move Down" buttons, the "Renumber Tools", "Copy Tool", "Paste Tool"
// and "Cut Tool" buttons, the Edit menu's tool entries and Ctrl+Delete in the tool grid.
#include "ToolRows.h"
#include "main/MainFixture.h"
#include "ui/DBGrid.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace corvane;
using namespace corvane::test;

class TestToolButtons : public QObject
{
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
};

void TestToolButtons::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("ok"); // the answer to a question
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("clipboardTool"); // T_DESCRIPT in the clipboard

    // The list is 2, 4, 6, 8, 10 with the third row clicked.
    QTest::newRow("Move Up") << "Move Up" << true << "a:1 c:2 b:3 d:4 e:5" << 1 << QStringList{}
                             << "";
    QTest::newRow("Move Down") << "Move Down" << true << "a:1 b:2 d:3 c:4 e:5" << 3 << QStringList{}
                               << "";
    QTest::newRow("Renumber Tools")
        << "Renumber Tools" << true << "a:1 b:2 c:3 d:4 e:5" << 4 << QStringList{} << "";
    QTest::newRow("Delete Tool") << "Delete Tool" << true << "a:1 b:2 d:3 e:4" << 1 << QStringList{}
                                 << "c";
    QTest::newRow("Cut Tool, OK") << "Cut Tool" << true << "a:1 b:2 d:3 e:4" << 1
                                  << QStringList{"Delete Tool?"} << "c";
    QTest::newRow("Cut Tool, Cancel")
        << "Cut Tool" << false << "a:2 b:4 c:6 d:8 e:10" << 2 << QStringList{"Delete Tool?"} << "c";
    QTest::newRow("Copy Tool, Paste Tool")
        << "Copy and Paste" << true << "a:2 b:4 c:6 c:6 d:8 e:10" << 2 << QStringList{} << "c";
    QTest::newRow("Ctrl+Delete, OK")
        << "Ctrl+Delete" << true << "a:1 b:2 d:3 e:4" << 1 << QStringList{"Delete record?"} << "";
    QTest::newRow("Ctrl+Delete, Cancel") << "Ctrl+Delete" << false << "a:2 b:4 c:6 d:8 e:10" << 2
                                         << QStringList{"Delete record?"} << "";
}

void TestToolButtons::commands()
{
    QFETCH(QString, command);
    QFETCH(bool, ok);
    QFETCH(QString, rows);
    QFETCH(int, cursor);
    QFETCH(QStringList, messages);
    QFETCH(QString, clipboardTool);

    ShopRun run;
    const qint64 list = run.shop.addProgram(QStringLiteral("A"));
    addLetteredTools(run.shop, list, numbers({2, 4, 6, 8, 10}));
    QVERIFY(run.start());
    MainWindow& form = run.main();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    run.answer = ok ? QMessageBox::Ok : QMessageBox::Cancel;

    // A click on a cell of the third tool.
    ui::DBGrid* grid = form.Grid2;
    int column = 0;
    while (grid->isColumnHidden(column))
        ++column;
    const QRect cell = grid->visualRect(grid->model()->index(2, column));
    QVERIFY(cell.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(run.dm().Table2.recNo(), 2);
    QCOMPARE(run.program->state().currentToolNumber, 6.0);
    QVERIFY(run.program->state().toolGridTouched);
    ui::clearShownMessages();

    if (command == QLatin1String("Move Up"))
        QTest::mouseClick(form.MoveUpButton, Qt::LeftButton);
    else if (command == QLatin1String("Move Down"))
        QTest::mouseClick(form.MoveDownButton, Qt::LeftButton);
    else if (command == QLatin1String("Renumber Tools") || command == QLatin1String("Cut Tool"))
        QTest::mouseClick(form.iconButton(command), Qt::LeftButton);
    else if (command == QLatin1String("Delete Tool"))
        form.DeleteToolItem->trigger();
    else if (command == QLatin1String("Copy and Paste")) {
        QTest::mouseClick(form.iconButton(QStringLiteral("Copy Tool")), Qt::LeftButton);
        form.PasteToolItem->trigger();
    } else if (command == QLatin1String("Ctrl+Delete")) {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    }

    QCOMPARE(ui::shownMessages(), messages);
    QCOMPARE(viewRows(run.dm().Table2), rows);
    QCOMPARE(fileRows(run.shop, list), rows);
    QCOMPARE(run.dm().Table2.recNo(), cursor);
    QCOMPARE(grid->currentIndex().row(), cursor);
    QCOMPARE(run.program->state().toolClipboard[1], clipboardTool);
}

QTEST_MAIN(TestToolButtons)
#include "tst_toolbuttons.moc"

// The windows that exchange tool data with other programs, driven as a user drives them on
// shops made by the database tool: Check NC Program, the tool library's CSV export and import,
// and the File menu's exports.

#include "main/MainFixture.h"

#include "data/DatasetModel.h"
#include "data/IniFile.h"
#include "data/SessionState.h"
#include "exchange/Csv.h"
#include "tools/ExportCommands.h"
#include "tools/LibraryImportDialog.h"
#include "tools/NcCheckWindow.h"
#include "ui/DBGrid.h"
#include "ui/FileDialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace corvane;
using namespace corvane::test;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows of the check window: "T5 | state | lines | description | comment".
QStringList rowsOf(const NcCheckWindow& window)
{
    QStringList rows;
    for (int i = 0; i < window.ToolsView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = window.ToolsView->topLevelItem(i);
        QStringList cells;
        for (int c = 0; c < item->columnCount(); ++c)
            cells.append(item->text(c));
        rows.append(cells.join(QStringLiteral(" | ")));
    }
    return rows;
}

// Runs a check and waits for its end.
void waitFor(NcCheckWindow& window, const std::function<void()>& start)
{
    QSignalSpy finished(&window, &NcCheckWindow::checkFinished);
    start();
    if (finished.isEmpty()) QVERIFY(finished.wait(10000));
    QVERIFY(!window.isChecking());
}

// Whatever `inDialog` does runs while the modal import dialog is open.
void whileImportDialogOpen(std::function<void(LibraryImportDialog&)> inDialog, bool* opened)
{
    QTimer::singleShot(0, [inDialog, opened] {
        auto* dialog = qobject_cast<LibraryImportDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        *opened = true;
        inDialog(*dialog);
        if (dialog->isVisible()) dialog->reject();
    });
}

} // namespace

class TestExchangeWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void checkShowsEachTool();
    void checkFindsTheProgram();
    void checkCannotBeMade();
    void checkAnotherFile();
    void checkFromTheToolsMenu();

    void libraryExportsTheRowsShown();
    void libraryImportShowsItsMatching();
    void libraryImportFailures();

    void fileMenuExports();
    void settingsKeepTheNcFolder();

private:
    std::unique_ptr<TempShop> m_shop;
    std::unique_ptr<SessionState> m_state;
    std::unique_ptr<ShopData> m_dm;
    QString m_savedDir;
    qint64 m_list = 0;
};

void TestExchangeWindows::init()
{
    m_savedDir = QDir::currentPath();
    m_shop = std::make_unique<TempShop>();
    QDir::setCurrent(m_shop->dir());
    m_list = m_shop->addProgram(QStringLiteral("4711-A"), QStringLiteral("10"));
    m_shop->addTools(m_list, {1.0, 2.0, 3.0});
    QVERIFY(QDir(m_shop->dir()).mkpath(QStringLiteral("nc")));
    execSql(m_shop->toolList(),
            QStringLiteral("UPDATE Programs SET P_FILE_NAME = 'O4711.nc', P_DIRECTORY = ? WHERE "
                           "P_ID = ?"),
            {m_shop->file(QStringLiteral("nc")), m_list});
    m_state = std::make_unique<SessionState>();
    m_state->programFolder = m_shop->dir() + QLatin1Char('/');
    m_dm = std::make_unique<ShopData>(m_shop->toolList(), nullptr);
    ui::clearShownMessages();
    ui::setAutoAnswer([](const QString&, ui::Buttons) { return QMessageBox::Ok; });
}

void TestExchangeWindows::cleanup()
{
    ui::setFileDialogAnswer({});
    ui::setAutoAnswer({});
    m_dm.reset();
    m_state.reset();
    QDir::setCurrent(m_savedDir);
    m_shop.reset();
}

void TestExchangeWindows::checkShowsEachTool()
{
    writeFile(m_shop->file(QStringLiteral("nc/O4711.nc")),
              "%\n(T9 D=8. - DRILL 8)\nT1 M6 (FACE MILL)\nT2\nG0 X0\nM6\nT9 M6\nT1 M6\nM30\n");
    NcCheckWindow window(*m_dm, *m_state);
    window.show();
    waitFor(window, [&] { window.checkCurrentList(); });
    QVERIFY(!window.failed());
    QCOMPARE(window.ListLabel->text(), QStringLiteral("\"4711-A\", operation 10"));
    QCOMPARE(QDir::fromNativeSeparators(window.FileEdit->text()),
             m_shop->file(QStringLiteral("nc/O4711.nc")));
    QCOMPARE(rowsOf(window),
             QStringList({"T1 | In the list and the program | 3, 8 | tool 1 | FACE MILL",
                          "T2 | In the list and the program | 4 | tool 2 | ",
                          "T3 | Warning: never called |  | tool 3 | ",
                          "T9 | Error: not in the tool list | 7 |  | T9 D=8. - DRILL 8"}));
    QVERIFY(window.message().startsWith(QStringLiteral(
        "2 tools match. 1 tool is called but not in the tool list. 1 tool of the list never "
        "called.\n")));
    QVERIFY(window.message().contains(QStringLiteral("(9 lines)")));
    // Errors and warnings stand out, and the view tells a screen reader what it is.
    QCOMPARE(window.ToolsView->topLevelItem(3)->foreground(1).color(), QColor(190, 0, 0));
    QCOMPARE(window.ToolsView->topLevelItem(2)->foreground(1).color(), QColor(160, 95, 0));
    QCOMPARE(window.ToolsView->accessibleName(), QStringLiteral("Tools"));
    QCOMPARE(window.result().notInList, 1);
}

void TestExchangeWindows::checkFindsTheProgram()
{
    // No folder of its own: the folder of NC programs, else the working directory.
    execSql(m_shop->toolList(), QStringLiteral("UPDATE Programs SET P_DIRECTORY = NULL"));
    m_dm->Table1.refresh();
    QVERIFY(QDir(m_shop->dir()).mkpath(QStringLiteral("programs")));
    writeFile(m_shop->file(QStringLiteral("programs/o4711.NC")), "T1 M6\nT2 M6\nT3 M6\n");
    writeFile(m_shop->file(QStringLiteral("O4711.nc")), "T1 M6\n");
    m_state->ncPath = m_shop->file(QStringLiteral("programs")) + QLatin1Char('/');
    NcCheckWindow window(*m_dm, *m_state);
    waitFor(window, [&] { window.checkCurrentList(); });
    QCOMPARE(window.result().matched, 3);
    QVERIFY(!window.result().mismatched());
    QVERIFY(window.message().startsWith(QStringLiteral("3 tools match.")));

    m_state->ncPath.clear();
    waitFor(window, [&] { window.CheckButton->click(); });
    QCOMPARE(window.result().matched, 1);
    QCOMPARE(window.result().neverCalled, 2);
}

void TestExchangeWindows::checkCannotBeMade()
{
    NcCheckWindow window(*m_dm, *m_state);
    // The file is missing.
    waitFor(window, [&] { window.checkCurrentList(); });
    QVERIFY(window.failed());
    QVERIFY2(window.message().contains(QStringLiteral("was not found")),
             qPrintable(window.message()));
    QVERIFY(window.message().contains(QStringLiteral("O4711.nc")));
    QCOMPARE(window.ToolsView->topLevelItemCount(), 0);

    // It calls no tool.
    writeFile(m_shop->file(QStringLiteral("nc/O4711.nc")), "%\nG0 X0 Y0\nM30\n%\n");
    waitFor(window, [&] { window.checkCurrentList(); });
    QVERIFY(window.failed());
    QVERIFY(window.message().contains(QStringLiteral("calls no tool")));

    // It is no text.
    writeFile(m_shop->file(QStringLiteral("nc/O4711.nc")), QByteArray("T1 M6\0\0\1", 9));
    waitFor(window, [&] { window.checkCurrentList(); });
    QVERIFY(window.message().contains(QStringLiteral("binary data")));

    // The list names no file.
    execSql(m_shop->toolList(), QStringLiteral("UPDATE Programs SET P_FILE_NAME = ''"));
    m_dm->Table1.refresh();
    waitFor(window, [&] { window.checkCurrentList(); });
    QVERIFY(window.failed());
    QCOMPARE(window.message(), exchange::noNcFileMessage());
    QVERIFY(window.FileEdit->text().isEmpty());
}

void TestExchangeWindows::checkAnotherFile()
{
    writeFile(m_shop->file(QStringLiteral("nc/O4711.nc")), "T1 M6\nT2 M6\nT3 M6\n");
    writeFile(m_shop->file(QStringLiteral("other.nc")), "T1 M6\n");
    NcCheckWindow window(*m_dm, *m_state);
    QList<ui::FileDialogRequest> asked;
    ui::setFileDialogAnswer([&](const ui::FileDialogRequest& request) {
        asked.append(request);
        return m_shop->file(QStringLiteral("other.nc"));
    });
    waitFor(window, [&] { window.ChooseButton->click(); });
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, ui::FileDialogRequest::Kind::OpenFile);
    QCOMPARE(asked[0].filter, NcCheckWindow::ProgramFilter);
    QCOMPARE(window.result().neverCalled, 2);
    // Check again keeps the file chosen for this list...
    waitFor(window, [&] { window.CheckButton->click(); });
    QCOMPARE(window.result().neverCalled, 2);
    // ... until another list is current: then its own program.
    const qint64 other = m_shop->addProgram(QStringLiteral("4712"));
    m_shop->addTools(other, {1.0});
    execSql(m_shop->toolList(),
            QStringLiteral("UPDATE Programs SET P_FILE_NAME = 'other.nc' WHERE P_ID = ?"), {other});
    m_dm->Table1.refresh();
    QVERIFY(m_dm->Table1.findNearest({QStringLiteral("4712")}));
    waitFor(window, [&] { window.CheckButton->click(); });
    QVERIFY(!window.result().mismatched());
    QCOMPARE(window.ListLabel->text(), QStringLiteral("\"4712\""));
    // A file typed into the box and confirmed with Enter.
    QVERIFY(m_dm->Table1.findNearest({QStringLiteral("4711-A")}));
    window.FileEdit->setText(m_shop->file(QStringLiteral("nc/O4711.nc")));
    waitFor(window, [&] { QTest::keyClick(window.FileEdit, Qt::Key_Return); });
    QCOMPARE(window.result().matched, 3);
}

void TestExchangeWindows::checkFromTheToolsMenu()
{
    ShopRun run;
    const qint64 list = run.shop.addProgram(QStringLiteral("P-1"));
    run.shop.addTools(list, {1.0, 2.0});
    execSql(run.shop.toolList(),
            QStringLiteral("UPDATE Programs SET P_FILE_NAME = 'P1.H' WHERE P_ID = ?"), {list});
    QVERIFY(QDir(run.shop.dir()).mkpath(QStringLiteral("heidenhain")));
    writeFile(run.shop.file(QStringLiteral("heidenhain/P1.H")),
              "0 BEGIN PGM P1 MM\n1 TOOL CALL 1 Z S3000\n2 TOOL CALL \"tool 2\" Z S900\n"
              "3 END PGM P1 MM\n");
    run.writeIni(QStringLiteral("[Corvane]\nNCPath=%1/heidenhain/\n").arg(run.shop.dir()));
    QVERIFY(run.start());
    QCOMPARE(run.program->state().ncPath, run.shop.dir() + QStringLiteral("/heidenhain/"));
    QCOMPARE(run.main().CheckNcProgramItem->text(), QStringLiteral("Check &NC Program..."));
    run.main().CheckNcProgramItem->trigger();
    NcCheckWindow* window = run.main().ncCheckWindow;
    QVERIFY(window);
    QVERIFY(window->isVisible());
    if (window->isChecking()) {
        QSignalSpy finished(window, &NcCheckWindow::checkFinished);
        QVERIFY(finished.wait(10000));
    }
    QCOMPARE(rowsOf(*window), QStringList({"T1 | In the list and the program | 2 | tool 1 | ",
                                           "T2 | In the list and the program | 3 | tool 2 | "}));
    window->close();
}

void TestExchangeWindows::libraryExportsTheRowsShown()
{
    for (const char* row :
         {"('1', 'DRILL 6', 'Drill', 'first\r\nsecond')", "('2', 'FACE MILL 50', 'Mill', NULL)",
          "('3', 'DRILL 8, \"long\"', 'Drill', NULL)"})
        execSql(m_shop->library(),
                QStringLiteral("INSERT INTO tools (t_number, t_descript, t_type, t_memo) VALUES %1")
                    .arg(QLatin1String(row)));
    ToolLibraryWindow form(*m_dm, *m_state);
    form.show();
    // The drills only, as a query button would show them.
    form.runStatement(QStringLiteral("select t_number, t_descript, t_memo from tools where "
                                     "t_type = 'Drill' order by t_number desc"));
    const QString out = m_shop->file(QStringLiteral("drills.csv"));
    ui::setFileDialogAnswer([&](const ui::FileDialogRequest& request) {
        return request.kind == ui::FileDialogRequest::Kind::SaveFile ? out : QString();
    });
    form.exportButton()->click();
    QCOMPARE(ui::shownMessages().last(),
             QStringLiteral("2 library tools written to %1.").arg(QDir::toNativeSeparators(out)));
    QCOMPARE(readFile(out), QByteArray("\xEF\xBB\xBFt_number,t_descript,t_memo\r\n"
                                       "3,\"DRILL 8, \"\"long\"\"\",\r\n"
                                       "1,DRILL 6,\"first\r\nsecond\"\r\n"));
    // Cancelled: nothing written, nothing said.
    QVERIFY(QFile::remove(out));
    ui::setFileDialogAnswer([](const ui::FileDialogRequest&) { return QString(); });
    const int messages = int(ui::shownMessages().size());
    form.exportButton()->click();
    QVERIFY(!QFile::exists(out));
    QCOMPARE(ui::shownMessages().size(), messages);
    // After a statement the library refused the grid is empty: nothing to export, no file asked.
    QVERIFY(!errorOf([&] {
                 form.runStatement(QStringLiteral("select * from no_such_table"));
             }).isEmpty());
    bool asked = false;
    ui::setFileDialogAnswer([&](const ui::FileDialogRequest&) {
        asked = true;
        return out;
    });
    form.exportButton()->click();
    QVERIFY(!asked);
    QCOMPARE(ui::shownMessages().last(),
             QStringLiteral("The library shows no tools: choose a filter or a query first."));
}

void TestExchangeWindows::libraryImportShowsItsMatching()
{
    execSql(m_shop->library(),
            QStringLiteral("INSERT INTO tools (t_number, t_descript) VALUES ('1', 'OLD')"));
    QByteArray csv = "T_NUMBER;Description;Price\r\n";
    for (int i = 0; i < 12; ++i)
        csv += QByteArray::number(10 + i) + ";\xD8" + QByteArray::number(i + 2) + " DRILL;9,90\r\n";
    const QString file = m_shop->file(QStringLiteral("new.csv"));
    writeFile(file, csv);

    ToolLibraryWindow form(*m_dm, *m_state);
    form.show();
    ui::setFileDialogAnswer([&](const ui::FileDialogRequest&) { return file; });
    bool opened = false;
    QStringList headers;
    int previewRows = 0;
    QString summary, firstCell, firstLine;
    // Cancel first: nothing is written.
    whileImportDialogOpen([](LibraryImportDialog& dialog) { dialog.CancelButton->click(); },
                          &opened);
    form.importButton()->click();
    QVERIFY(opened);
    QCOMPARE(queryValue(m_shop->library(), QStringLiteral("SELECT count(*) FROM tools")).toInt(),
             1);

    opened = false;
    whileImportDialogOpen(
        [&](LibraryImportDialog& dialog) {
            for (int c = 0; c < dialog.PreviewTable->columnCount(); ++c)
                headers.append(dialog.PreviewTable->horizontalHeaderItem(c)->text());
            previewRows = dialog.PreviewTable->rowCount();
            summary = dialog.SummaryLabel->text();
            firstCell = dialog.PreviewTable->item(0, 1)->text();
            firstLine = dialog.PreviewTable->verticalHeaderItem(0)->text();
            dialog.ImportButton->click();
        },
        &opened);
    form.importButton()->click();
    QVERIFY(opened);
    QCOMPARE(headers, QStringList({"T_NUMBER\n→ t_number", "Description\n→ t_descript",
                                   "Price\n(not imported)"}));
    QCOMPARE(previewRows, LibraryImportDialog::PreviewRows);
    QCOMPARE(firstCell, QStringLiteral("Ø2 DRILL"));
    QCOMPARE(firstLine, QStringLiteral("2"));
    QVERIFY2(summary.contains(QStringLiteral("semicolon-separated, Windows-1252, 12 rows; 2 of 3 "
                                             "columns imported")),
             qPrintable(summary));
    QCOMPARE(ui::shownMessages().last(), QStringLiteral("12 tools added to the tool library."));
    QCOMPARE(queryValue(m_shop->library(), QStringLiteral("SELECT count(*) FROM tools")).toInt(),
             13);
    // The grid shows them at once.
    QCOMPARE(form.grid()->model()->rowCount(), 13);
}

void TestExchangeWindows::libraryImportFailures()
{
    execSql(m_shop->library(), QStringLiteral("ALTER TABLE tools ADD COLUMN t_weight DOUBLE"));
    execSql(m_shop->library(),
            QStringLiteral("INSERT INTO tools (t_number, t_descript) VALUES ('1', 'OLD')"));
    ToolLibraryWindow form(*m_dm, *m_state);
    form.show();
    const QString file = m_shop->file(QStringLiteral("bad.csv"));
    ui::setFileDialogAnswer([&](const ui::FileDialogRequest&) { return file; });

    // A file that cannot be read as CSV: said before any preview.
    writeFile(file, "t_descript\r\n");
    bool opened = false;
    whileImportDialogOpen([](LibraryImportDialog&) {}, &opened);
    form.importButton()->click();
    QCoreApplication::processEvents(); // the watch finds no dialog
    QVERIFY(!opened);
    QVERIFY(ui::shownMessages().last().endsWith(
        QStringLiteral("holds a header but no rows below it: there is nothing to import.\n"
                       "Nothing was imported.")));

    // A value that does not convert: the preview shows it, Import names line and field.
    writeFile(file, "t_descript,t_weight\r\nA,1\r\nB,2\r\nC,two\r\n");
    whileImportDialogOpen([](LibraryImportDialog& dialog) { dialog.ImportButton->click(); },
                          &opened);
    form.importButton()->click();
    QVERIFY(opened);
    const QString message = ui::shownMessages().last();
    QVERIFY2(message.contains(QStringLiteral("line 4, field t_weight")), qPrintable(message));
    QVERIFY(message.endsWith(QStringLiteral("Nothing was imported.")));
    QCOMPARE(queryValue(m_shop->library(), QStringLiteral("SELECT count(*) FROM tools")).toInt(),
             1);
}

void TestExchangeWindows::fileMenuExports()
{
    ShopRun run;
    const qint64 list = run.shop.addProgram(QStringLiteral("4711-A"), QStringLiteral("10"));
    execSql(run.shop.toolList(),
            QStringLiteral("INSERT INTO Tool8 (S_ID, S_NUMBER, T_NUMBER, T_DESCRIPT, T_SIZE, "
                           "T_Z_OFFSET) VALUES (?, 1, '5', 'DRILL, 6', '6', '101.5'), "
                           "(?, 2, '7', 'TAP M8', 'M8', '')"),
            {list, list});
    run.clearSettings();
    run.addLayoutRow(QStringLiteral("grid1"), QStringLiteral("Part"),
                     QStringLiteral("P_PART_NUMBER"));
    run.addLayoutRow(QStringLiteral("grid2"), QStringLiteral("Tool"), QStringLiteral("T_NUMBER"));
    run.addLayoutRow(QStringLiteral("grid2"), QStringLiteral("Description"),
                     QStringLiteral("T_DESCRIPT"));
    QVERIFY(run.start());
    QList<ui::FileDialogRequest> asked;
    QString answer = run.shop.file(QStringLiteral("list.csv"));
    ui::setFileDialogAnswer([&](const ui::FileDialogRequest& request) {
        asked.append(request);
        return answer;
    });
    run.main().ExportCsvItem->trigger();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, ui::FileDialogRequest::Kind::SaveFile);
    QCOMPARE(QFileInfo(asked[0].directory).fileName(), QStringLiteral("4711-A.csv"));
    QCOMPARE(readFile(answer), QByteArray("\xEF\xBB\xBFPart,Tool,Description\r\n"
                                          "4711-A,5,\"DRILL, 6\"\r\n4711-A,7,TAP M8\r\n"));
    QVERIFY(ui::shownMessages().last().startsWith(
        QStringLiteral("The tool list 4711-A with 2 tools was written to ")));

    answer = run.shop.file(QStringLiteral("tool.tbl"));
    run.main().ExportToolTableItem->trigger();
    QCOMPARE(QFileInfo(asked[1].directory).fileName(), QStringLiteral("tool.tbl"));
    QCOMPARE(readFile(answer), QByteArray("T5 P5 D6 Z101.5 ;DRILL, 6\nT7 P7 ;TAP M8\n"));
    QCOMPARE(ui::shownMessages().last(),
             QStringLiteral("2 tools written to %1.\n\nT7: the size \"M8\" is no diameter; D is "
                            "left out.")
                 .arg(QDir::toNativeSeparators(answer)));

    // A file that cannot be written is reported, and an existing one is kept.
    answer = run.shop.file(QStringLiteral("no/such/folder/list.csv"));
    run.main().ExportCsvItem->trigger();
    QVERIFY2(ui::shownMessages().last().contains(QStringLiteral("could not be written")),
             qPrintable(ui::shownMessages().last()));
}

void TestExchangeWindows::settingsKeepTheNcFolder()
{
    ShopRun run;
    run.writeIni(QStringLiteral("[Corvane]\nNCPath=/old/nc/\n"));
    QVERIFY(run.start());
    QCOMPARE(run.program->state().ncPath, QStringLiteral("/old/nc/"));
    SettingsWindow* form = run.program->settingsWindow();
    QList<ui::FileDialogRequest> asked;
    ui::setFileDialogAnswer([&](const ui::FileDialogRequest& request) {
        asked.append(request);
        return QStringLiteral("/srv/nc");
    });
    QString shown;
    QTimer::singleShot(0, form, [&] {
        shown = form->NcPathEdit->text();
        form->NcBrowseButton->click();
        form->CloseButton->click();
    });
    run.main().SettingsItem->trigger();
    QCOMPARE(shown, QStringLiteral("/old/nc/"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, ui::FileDialogRequest::Kind::Folder);
    // Stored with its separator, and in use at once.
    QCOMPARE(IniFile::readString(run.folder() + QStringLiteral("corvane.ini"),
                                 QStringLiteral("Corvane"), QStringLiteral("NCPath"), QString()),
             QStringLiteral("/srv/nc/"));
    QCOMPARE(run.program->state().ncPath, QStringLiteral("/srv/nc/"));
    QCOMPARE(form->NcPathEdit->accessibleName(), QStringLiteral("NC Path"));
}

QTEST_MAIN(TestExchangeWindows)
#include "tst_exchangewindows.moc"

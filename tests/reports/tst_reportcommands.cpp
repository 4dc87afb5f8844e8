// The main window's Print, Preview and Edit Report over the report component, driven as a user
// would on a temporary shop: the file names they pick, the preview window and the designer.

#include "PdfText.h"
#include "TemplateFiles.h"
#include "main/MainFixture.h"
#include "reports/designer/ReportDesigner.h"
#include "reports/preview/ReportPreview.h"
#include "reports/windows/ReportComponent.h"

#include <QAction>
#include <QComboBox>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace corvane;
using namespace corvane::test;

namespace {

// QVERIFY inside this void helper returns only from the helper when the file cannot be opened, so
// the calling test goes on with the failure recorded. The file is flushed and closed when `file`
// leaves scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A template that says which one it is.
QByteArray namedTemplate(const QString& words)
{
    // Both %1 markers take the same words, so the words are the report's title attribute and its
    // only printed text. Preview shows the title in its window caption, as in "Preview - OTHER
    // SHEET" below. The words are inserted as they are, so callers pass plain text.
    return QStringLiteral("<report title=\"%1\"><band kind=\"title\" height=\"10\">"
                          "<text x=\"0\" y=\"0\" width=\"100\" height=\"8\">%1</text>"
                          "</band></report>")
        .arg(words)
        .toUtf8();
}

// Closes the windows the component opens as soon as they appear, noting what they showed.
struct WindowCloser
{
    // Window titles in the order the windows appeared, one per window.
    QStringList titles;
    // Optional hook that runs while the window is still open and visible, before it is closed.
    std::function<void(QWidget*)> inspect;

    // The component is the context object of both connections, so they end with it. The lambda
    // holds `this`, so the closer must outlive every emission it handles.
    void attach(ReportComponent* component)
    {
        const auto close = [this](QWidget* window) {
            // The title is noted before `inspect` runs. A QVERIFY that fails in `inspect` returns
            // only from `inspect`, so the window is still closed below.
            titles << window->windowTitle();
            if (inspect) inspect(window);
            // Closing lets the command that opened the window return. Without this, the modal
            // designer would wait for input.
            window->close();
        };
        QObject::connect(component, &ReportComponent::previewShown, component, close);
        QObject::connect(component, &ReportComponent::editorShown, component, close);
    }
};

} // namespace

// QTest runs each private slot as a test function. A slot named `x_data` feeds rows to `x`.
class TestReportCommands : public QObject
{
    Q_OBJECT

private slots:
    void commandsPickTheirTemplates_data();
    void commandsPickTheirTemplates();
    void missingTemplateIsReported_data();
    void missingTemplateIsReported();
    void printUsesTheFixedTemplateAndKeepsTheCursors();
    void previewIsNonModalAndReturnsWhenClosed();
    void previewOfAFaultyTemplateSaysWhy();
    void editOpensTheDesigner();
    void editResolvesAgainstTheWorkingDirectory();
    void componentSettingsOfTheMainWindow();
    void printWithoutPrinterSaysSo();
};

void TestReportCommands::commandsPickTheirTemplates_data()
{
    // `ini` is the line under [Corvane]. A null value means no ini file is written at all.
    QTest::addColumn<QString>("ini");
    // Expected file names, where "<f>" stands for the program folder. Print and Preview use the
    // full path, Edit uses the bare name.
    QTest::addColumn<QString>("print");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("edit");
    // 300 'x' plus ".qr2" makes 304 characters. Cutting at 255 keeps only x's, so the suffix is
    // lost.
    const QString longName = QString(300, QLatin1Char('x')) + QStringLiteral(".qr2");
    // QString() is null, so no ini is written. That is how this row differs from the "empty" row
    // below.
    QTest::newRow("default") << QString() << "<f>Corvane.qr2"
                             << "<f>corvane.qr2"
                             << "corvane.qr2";
    QTest::newRow("bare name") << "ReportFile=shop.qr2"
                               << "<f>Corvane.qr2"
                               << "<f>shop.qr2"
                               << "shop.qr2";
    QTest::newRow("full path") << "ReportFile=/srv/sheets/mill.qr2"
                               << "<f>Corvane.qr2"
                               << "<f>/srv/sheets/mill.qr2"
                               << "/srv/sheets/mill.qr2";
    // An empty setting gives Preview the folder alone and Edit an empty name. The designer then
    // opens titled "New report".
    QTest::newRow("empty") << "ReportFile="
                           << "<f>Corvane.qr2"
                           << "<f>"
                           << "";
    QTest::newRow("longer than 255")
        << "ReportFile=" + longName << "<f>Corvane.qr2" << ("<f>" + longName) << longName.left(255);
}

// Each command names its template as the table of commands says, cut at 255 characters; the
// names pass unchanged even where no file exists.
void TestReportCommands::commandsPickTheirTemplates()
{
    QFETCH(QString, ini);
    QFETCH(QString, print);
    QFETCH(QString, preview);
    QFETCH(QString, edit);
    ShopRun run;
    // isNull() rather than isEmpty() keeps the default row free of an ini. The "empty" row still
    // writes "ReportFile=".
    if (!ini.isNull()) run.writeIni(QStringLiteral("[Corvane]\n") + ini + QLatin1Char('\n'));
    QVERIFY(run.start());
    MainWindow& main = run.main();
    // `name` is taken by value, so the fetched strings stay unchanged. For the long row, folder +
    // 304 characters is cut to its first 255 characters.
    const auto expand = [&](QString name) {
        return name.replace(QStringLiteral("<f>"), run.folder()).left(255);
    };
    // Print writes its output to this file, so it needs no printer.
    main.Report1->PrintTarget = run.shop.file(QStringLiteral("printed.pdf"));
    WindowCloser closer;
    // Attached before the commands, so the modal editor is closed as soon as it is shown and Edit
    // returns.
    closer.attach(main.Report1);
    // Each spy records the file name each command passes, as argument 0.
    QSignalSpy printed(main.Report1, &ReportComponent::printRequested);
    QSignalSpy previewed(main.Report1, &ReportComponent::previewRequested);
    QSignalSpy edited(main.Report1, &ReportComponent::editRequested);

    // The menu item and the toolbar button both request a print, which is why two prints are
    // expected.
    main.PrintItem->trigger();
    main.iconButton(QStringLiteral("Print Tool List"))->click();
    main.iconButton(QStringLiteral("Preview"))->click();
    main.EditReportItem->trigger();

    QCOMPARE(printed.size(), 2);
    QCOMPARE(printed[0][0].toString(), expand(print));
    QCOMPARE(printed[1][0].toString(), expand(print));
    QCOMPARE(previewed.size(), 1);
    QCOMPARE(previewed[0][0].toString(), expand(preview));
    QCOMPARE(edited.size(), 1);
    // Edit's name is compared without expansion: it carries no folder and is cut at 255 directly.
    QCOMPARE(edited[0][0].toString(), edit);
    // Edit always opens its window: on the file, or on a new report bearing the name.
    QCOMPARE(closer.titles.size(), 1);
    QCOMPARE(closer.titles[0], edit.isEmpty() ? QStringLiteral("New report") : edit);
}

void TestReportCommands::missingTemplateIsReported_data()
{
    // `message` uses the same "<f>" marker for the program folder.
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("message");
    QTest::newRow("configured file missing") << "ReportFile=nothere.qr2"
                                             << "Report file <f>nothere.qr2 not found!";
    // An empty setting names the program folder, which is no file.
    QTest::newRow("empty setting") << "ReportFile="
                                   << "Report file <f> not found!";
    // The folder goes in front even of an absolute path, so the message shows folder followed by
    // the temp path.
    QTest::newRow("full path added to the folder")
        << "ReportFile=" + QDir::tempPath() + "/corvane-none.qr2"
        << "Report file <f>" + QDir::tempPath() + "/corvane-none.qr2 not found!";
}

void TestReportCommands::missingTemplateIsReported()
{
    QFETCH(QString, ini);
    QFETCH(QString, message);
    ShopRun run;
    run.writeIni(QStringLiteral("[Corvane]\n") + ini + QLatin1Char('\n'));
    QVERIFY(run.start());
    // Counting previewShown proves that no preview window opened.
    QSignalSpy shown(run.main().Report1, &ReportComponent::previewShown);
    run.main().iconButton(QStringLiteral("Preview"))->click();
    QCOMPARE(shown.size(), 0);
    // Exactly one message, with "<f>" replaced by the folder.
    QCOMPARE(ui::shownMessages(),
             QStringList{message.replace(QStringLiteral("<f>"), run.folder())});

    // Print looks only for Corvane.qr2 in the program folder.
    ui::clearShownMessages();
    run.main().Report1->PrintTarget = run.shop.file(QStringLiteral("printed.pdf"));
    run.main().PrintItem->trigger();
    QCOMPARE(ui::shownMessages(),
             QStringList{QStringLiteral("Report file %1Corvane.qr2 not found!").arg(run.folder())});
    // A Print that fails to find its template writes no PDF.
    QVERIFY(!QFile::exists(run.main().Report1->PrintTarget));
}

// Print prints "Corvane.qr2" whatever is configured, over the current tool list, and leaves the
// current list and tool where they were.
void TestReportCommands::printUsesTheFixedTemplateAndKeepsTheCursors()
{
    ShopRun run;
    // Two programs, so the PDF can show that only the current tool list was printed.
    const qint64 first = run.shop.addProgram(QStringLiteral("AA-100"), QStringLiteral("10"));
    run.shop.addTools(first, {1, 2});
    const qint64 second = run.shop.addProgram(QStringLiteral("BB-200"), QStringLiteral("20"));
    run.shop.addTools(second, {1, 2, 3, 4});
    // Only the second program's tools get "BB TOOL" descriptions, which tells its rows apart in
    // the PDF.
    execSql(run.shop.toolList(),
            QStringLiteral("UPDATE Tool8 SET T_DESCRIPT='BB TOOL ' || S_NUMBER WHERE S_ID=?"),
            {second});
    copyTemplate(QStringLiteral("Corvane.qr2"), run.folder() + QStringLiteral("Corvane.qr2"));
    writeFile(run.folder() + QStringLiteral("other.qr2"),
              namedTemplate(QStringLiteral("OTHER SHEET")));
    // The configured other.qr2 differs from Corvane.qr2 by its title. This shows which template
    // each command took.
    run.writeIni(QStringLiteral("[Corvane]\nReportFile=other.qr2\n"));
    QVERIFY(run.start());
    MainWindow& main = run.main();
    // Moves to the second list and to its second tool. Both record positions are then compared
    // after printing.
    QVERIFY(run.dm().Table1.locate(QStringLiteral("P_PART_NUMBER"), QStringLiteral("BB-200"), 0));
    run.dm().Table2.setRecNo(2);
    const int listRow = run.dm().Table1.recNo();

    const QString pdf = run.shop.file(QStringLiteral("printed.pdf"));
    main.Report1->PrintTarget = pdf;
    main.iconButton(QStringLiteral("Print Tool List"))->click();
    // On failure, the messages shown explain why no PDF was written.
    QVERIFY2(QFile::exists(pdf), qPrintable(ui::shownMessages().join(QLatin1Char('\n'))));
    QCOMPARE(run.dm().Table1.recNo(), listRow);
    QCOMPARE(run.dm().Table2.recNo(), 2);
    // The part caption still naming BB-200 shows the list was not changed.
    QCOMPARE(main.PartCaption->text().left(6), QStringLiteral("BB-200"));

    // Preview takes the configured template instead.
    WindowCloser closer;
    closer.attach(main.Report1);
    main.iconButton(QStringLiteral("Preview"))->click();
    QCOMPARE(closer.titles, QStringList{QStringLiteral("Preview - OTHER SHEET")});

    // The skip comes after the cursor and Preview checks, so those still run without pdftotext.
    if (!hasPdfText()) QSKIP("pdftotext (poppler-utils) is needed to read the PDF back");
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("BB-200")));
    QVERIFY(text.contains(QStringLiteral("BB TOOL 4")));
    // No AA-100 means only the current list was printed. No OTHER SHEET means Print ignored the
    // configured file.
    QVERIFY(!text.contains(QStringLiteral("AA-100")));
    QVERIFY(!text.contains(QStringLiteral("OTHER SHEET")));
}

// The preview leaves the other windows usable, shows the pages with their controls, exports a
// PDF, and the command returns once it closes.
void TestReportCommands::previewIsNonModalAndReturnsWhenClosed()
{
    // Forty tools fill the three pages the checks below expect.
    ShopRun run;
    const qint64 list = run.shop.addProgram(QStringLiteral("PV-1"));
    QVariantList sequence;
    for (int i = 1; i <= 40; ++i)
        sequence << i;
    run.shop.addTools(list, sequence);
    // The default setting "corvane.qr2" finds "Corvane.qr2" whatever the letter case.
    copyTemplate(QStringLiteral("Corvane.qr2"), run.folder() + QStringLiteral("Corvane.qr2"));
    QVERIFY(run.start());
    MainWindow& main = run.main();
    main.show();

    WindowCloser closer;
    // Filled by `inspect` while the preview is open, then checked once the command has returned.
    int pages = 0;
    QString pageLabel;
    bool mainUsable = false;
    // Starts at a value the test rejects, so the check passes only if `inspect` saw a non-modal
    // window.
    Qt::WindowModality modality = Qt::ApplicationModal;
    bool exported = false;
    QStringList unnamed;
    QStringList turns, expectedTurns;
    bool fitsScreen = false;
    const QString pdf = run.shop.file(QStringLiteral("exported.pdf"));
    closer.inspect = [&](QWidget* window) {
        auto* preview = qobject_cast<ReportPreview*>(window);
        QVERIFY(preview);
        // While open, the window is the component's preview window. After closing it is nullptr,
        // as checked at the end.
        QCOMPARE(main.Report1->previewWindow(), window);
        QVERIFY(window->isVisible());
        modality = window->windowModality();
        // Usable means the main window is enabled and no modal widget is active.
        mainUsable = main.isEnabled() && !QApplication::activeModalWidget();
        pages = preview->pageCount();
        pageLabel = preview->PageLabel->text();
        // The label follows the page buttons.
        for (const auto& [action, label] : {std::pair{"NextPageAction", "Page 2 of 3"},
                                            {"LastPageAction", "Page 3 of 3"},
                                            {"PreviousPageAction", "Page 2 of 3"},
                                            {"FirstPageAction", "Page 1 of 3"}}) {
            // Starting on page 1 of 3: Next gives 2, Last gives 3, Previous gives 2, First gives
            // 1. Both lists are compared whole, so a mismatch shows all four steps.
            preview->findChild<QAction*>(QLatin1String(action))->trigger();
            turns << QStringLiteral("%1: %2").arg(QLatin1String(action),
                                                  preview->PageLabel->text());
            expectedTurns << QStringLiteral("%1: %2").arg(QLatin1String(action),
                                                          QLatin1String(label));
        }
        // The whole window, its frame too, stands on the screen's free area (the test screen
        // is lower than the 900 pixels the preview takes where there is room).
        QTRY_VERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
        // Under 900 pixels shows the preview gave up its usual height to fit the screen.
        fitsScreen = window->height() < 900;
        // Visible tool buttons with neither text nor accessible name are collected by object name.
        for (QToolButton* button : window->findChildren<QToolButton*>())
            if (button->isVisible() && button->text().isEmpty() &&
                button->accessibleName().isEmpty())
                unnamed << button->objectName();
        // Exported last, after the page turns, while the window is still open.
        exported = preview->exportPdf(pdf);
    };
    closer.attach(main.Report1);
    // Returns only after the closer has closed the preview.
    main.iconButton(QStringLiteral("Preview"))->click();

    QCOMPARE(closer.titles, QStringList{QStringLiteral("Preview - Setup Sheet")});
    QCOMPARE(modality, Qt::NonModal);
    QVERIFY(mainUsable);
    QCOMPARE(pages, 3);
    QCOMPARE(pageLabel, QStringLiteral("Page 1 of 3"));
    QCOMPARE(turns, expectedTurns);
    QVERIFY(fitsScreen);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char(' '))));
    QVERIFY(exported);
    QVERIFY(QFile::exists(pdf));
    QCOMPARE(main.Report1->previewWindow(), nullptr);
    QVERIFY(ui::shownMessages().isEmpty());
}

void TestReportCommands::previewOfAFaultyTemplateSaysWhy()
{
    // The default setting finds this lower-case file. Its field names a column that Table1 lacks.
    ShopRun run;
    writeFile(run.folder() + QStringLiteral("corvane.qr2"),
              "<report><band kind='title' height='9'><field x='0' y='0' width='9' height='5'>"
              "Table1.P_NO_SUCH_FIELD</field></band></report>");
    QVERIFY(run.start());
    QSignalSpy shown(run.main().Report1, &ReportComponent::previewShown);
    run.main().iconButton(QStringLiteral("Preview"))->click();
    // No preview opens, and one message names the missing field.
    QCOMPARE(shown.size(), 0);
    QCOMPARE(ui::shownMessages().size(), 1);
    QVERIFY(ui::shownMessages()[0].contains(QStringLiteral("has no field P_NO_SUCH_FIELD")));
}

void TestReportCommands::editOpensTheDesigner()
{
    ShopRun run;
    // The lower-case name matches the default "corvane.qr2", which Edit names bare.
    copyTemplate(QStringLiteral("Corvane.qr2"), run.folder() + QStringLiteral("corvane.qr2"));
    QVERIFY(run.start());
    MainWindow& main = run.main();
    WindowCloser closer;
    bool modal = false;
    int bands = -1;
    QString setup;
    closer.inspect = [&](QWidget* window) {
        auto* designer = qobject_cast<ReportDesigner*>(window);
        QVERIFY(designer);
        // Modal only if the dialog is modal and is also the active modal widget.
        modal = designer->isModal() && QApplication::activeModalWidget() == designer;
        bands = int(designer->document()->bandsInOrder().size());
        setup = designer->properties()->PaperBox->currentText();
    };
    closer.attach(main.Report1);
    main.EditReportItem->trigger();
    QCOMPARE(closer.titles, QStringList{QStringLiteral("corvane.qr2")});
    QVERIFY(modal);
    QCOMPARE(setup, QStringLiteral("A4"));
    QCOMPARE(bands, 6); // page header, title, column header, detail, summary, page footer

    // A missing file: an empty report bearing the name.
    QFile::remove(run.folder() + QStringLiteral("corvane.qr2"));
    // The template is gone, so this second Edit shows an empty report. `bands` is overwritten with
    // 0, and no message is shown.
    main.EditReportItem->trigger();
    QCOMPARE(closer.titles.last(), QStringLiteral("corvane.qr2"));
    QCOMPARE(bands, 0);
    QVERIFY(ui::shownMessages().isEmpty());
}

// Edit Report names the bare configured file, so it resolves against the working directory;
// Preview puts the program folder in front.
void TestReportCommands::editResolvesAgainstTheWorkingDirectory()
{
    ShopRun run;
    // A program folder apart from the working directory. The test counts on the working directory
    // not holding corvane.qr2.
    QTemporaryDir programDir;
    const QString programFolder = programDir.path() + QLatin1Char('/');
    copyTemplate(QStringLiteral("Corvane.qr2"), programFolder + QStringLiteral("corvane.qr2"));
    run.writeIni(QStringLiteral("[Corvane]\nReportFile=corvane.qr2\n"), programFolder);
    QVERIFY(run.start(programFolder));
    MainWindow& main = run.main();
    WindowCloser closer;
    int bands = -1;
    closer.inspect = [&](QWidget* window) {
        if (auto* designer = qobject_cast<ReportDesigner*>(window))
            bands = int(designer->document()->bandsInOrder().size());
    };
    closer.attach(main.Report1);
    main.EditReportItem->trigger();
    // Edit found no file in the working directory, so it opened an empty report.
    QCOMPARE(bands, 0);
    main.iconButton(QStringLiteral("Preview"))->click();
    // Preview put the program folder in front and found the template.
    QCOMPARE(closer.titles.last(), QStringLiteral("Preview - Setup Sheet"));
    QVERIFY(ui::shownMessages().isEmpty());
}

void TestReportCommands::componentSettingsOfTheMainWindow()
{
    ShopRun run;
    QVERIFY(run.start());
    ReportComponent& report = *run.main().Report1;
    QVERIFY(report.UseDataModules);
    QVERIFY(!report.ShowFilterBeforePrint);
    QVERIFY(report.PrintIfEmpty);
    QVERIFY(!report.UseModalPreview);
    QVERIFY(!report.UsePrinterSettings);
    QCOMPARE(report.UserSettings,
             ReportComponent::SqlEditing | ReportComponent::NewCalculatedFields |
                 ReportComponent::BlockEditing | ReportComponent::ScriptEditing);
    QCOMPARE(report.DefaultExtension, QStringLiteral(".QR2"));
    QCOMPARE(report.Filter, QStringLiteral("Reports|*.QR2"));
    QStringList offered;
    // Each entry's first member is the dataset name. Sorting makes the check independent of order.
    for (const auto& entry : report.offeredDatasets())
        offered << entry.first;
    offered.sort();
    QCOMPARE(offered, (QStringList{"DAOTable1", "Table1", "Table2", "Table3", "Table4"}));
    // Every grid layout sets the designer's help file again.
    QCOMPARE(report.HelpFile, run.folder() + QStringLiteral("qrduser.qch"));
    // Cleared before each layout, so each check shows that the layout itself set the path again.
    report.HelpFile.clear();
    run.main().applyToolGridLayout();
    QCOMPARE(report.HelpFile, run.folder() + QStringLiteral("qrduser.qch"));
    report.HelpFile.clear();
    run.main().applyProgramGridLayout();
    QCOMPARE(report.HelpFile, run.folder() + QStringLiteral("qrduser.qch"));
}

void TestReportCommands::printWithoutPrinterSaysSo()
{
    // The test needs a machine with no printer at all. Otherwise it is skipped.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        QSKIP("this machine has a printer; the test needs one without");
    ShopRun run;
    copyTemplate(QStringLiteral("Corvane.qr2"), run.folder() + QStringLiteral("Corvane.qr2"));
    QVERIFY(run.start());
    // PrintTarget is left unset here, so Print looks for a printer.
    run.main().PrintItem->trigger();
    QCOMPARE(ui::shownMessages().size(), 1);
    QVERIFY(ui::shownMessages()[0].startsWith(QStringLiteral("No printer is set up")));
}

// QTEST_MAIN builds the application and runs the slots. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestReportCommands)
#include "tst_reportcommands.moc"

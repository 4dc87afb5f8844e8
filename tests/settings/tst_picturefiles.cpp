// The Picture Files window: opened from the program grid's picture-list and setup-data columns,
// its memo over the field, "Find File" and "&Close".
#include "main/MainFixture.h"

#include "data/DataError.h"
#include "data/DatasetModel.h"
#include "ui/DBGrid.h"
#include "ui/DBMemo.h"
#include "ui/FileDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace corvane;
using namespace corvane::test;

namespace {

int columnOfField(ui::DBGrid* grid, const QString& field)
{
    const QVector<GridColumn>& columns = grid->datasetModel()->columns();
    for (int c = 0; c < columns.size(); ++c)
        if (!grid->isColumnHidden(c) &&
            columns[c].fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

struct FilesShop
{
    ShopRun run;
    qint64 list = 0;
    PictureListsWindow* form = nullptr;

    explicit FilesShop(const QVariant& pictures = {}, bool movedLayout = false)
    {
        if (movedLayout) {
            // The picture list comes first in the grid, the setup data second.
            run.clearSettings();
            run.addLayoutRow("grid1", "Pictures", "p_picture");
            run.addLayoutRow("grid1", "Setup", "P_SET_DATA");
            run.addLayoutRow("grid1", "Part", "P_PART_NUMBER");
        }
        list = run.shop.addProgram(QStringLiteral("4711"));
        execSql(run.shop.toolList(),
                "UPDATE Programs SET P_PICTURE = ?, P_SET_DATA = 'Vice at 40 Nm'", {pictures});
    }
    bool start()
    {
        if (!run.start()) return false;
        form = run.program->pictureListsWindow();
        return true;
    }
    QString stored(const char* field) const
    {
        return queryValue(run.shop.toolList(),
                          QStringLiteral("SELECT %1 FROM Programs WHERE P_ID = ?").arg(field),
                          {list})
            .toString();
    }
    QString field(const char* name) const
    {
        return run.dm().Table1.fieldByName(QString::fromLatin1(name)).asString();
    }

    // Clicks the program-grid cell of `field`; `whileOpen` runs once the window is up and must
    // close it. False when the window did not open.
    bool clickAndRun(const QString& field, const std::function<void()>& whileOpen)
    {
        ui::DBGrid* grid = run.main().Grid1;
        const int column = columnOfField(grid, field);
        if (column < 0) return false;
        bool opened = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!form->isVisible()) return;
            poll.stop();
            opened = true;
            whileOpen();
        });
        poll.start();
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::qWait(50); // the window opens once the click is over
        poll.stop();
        return opened && !form->isVisible();
    }
};

} // namespace

class TestPictureFiles : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { ui::setFileDialogAnswer({}); }
    void opensByField_data();
    void opensByField();
    void otherColumnsOpenNothing();
    void findFile_data();
    void findFile();
    void cancelledFindFileChangesNothing();
    void closeWithoutChangeCommitsNothing();
    void closeCommitsTyping();
    void closeBoxLeavesTheChangePending();
    void failedCommitIsSilent();
};

void TestPictureFiles::opensByField_data()
{
    QTest::addColumn<bool>("movedLayout");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("findFile");
    QTest::addColumn<QString>("text");
    QTest::newRow("picture list") << false << "P_PICTURE"
                                  << "Picture Files" << true << "a.bmp\n";
    QTest::newRow("setup data") << false << "P_SET_DATA"
                                << "Setup Data" << false << "Vice at 40 Nm";
    QTest::newRow("picture list moved, small letters") << true << "P_PICTURE"
                                                       << "Picture Files" << true << "a.bmp\n";
    QTest::newRow("setup data moved") << true << "P_SET_DATA"
                                      << "Setup Data" << false << "Vice at 40 Nm";
}

void TestPictureFiles::opensByField()
{
    QFETCH(bool, movedLayout);
    QFETCH(QString, field);
    QFETCH(QString, title);
    QFETCH(bool, findFile);
    QFETCH(QString, text);

    FilesShop shop(QStringLiteral("a.bmp\r\n"), movedLayout);
    QVERIFY(shop.start());
    if (movedLayout)
        QCOMPARE(columnOfField(shop.run.main().Grid1, field), field == "P_PICTURE" ? 1 : 2);
    QString shownTitle, shownText;
    bool findFileShown = false;
    int mode = 0;
    QVERIFY(shop.clickAndRun(field, [&] {
        shownTitle = shop.form->windowTitle();
        shownText = shop.form->DBMemo1->toPlainText();
        findFileShown = shop.form->FindFileButton->isVisible();
        mode = shop.form->PictureFilesMode;
        shop.form->CloseButton->click();
    }));
    QCOMPARE(shownTitle, title);
    QCOMPARE(shownText, text);
    QCOMPARE(findFileShown, findFile);
    QCOMPARE(mode, findFile ? 1 : 2);
    QVERIFY(!shop.run.dm().Table1.isEditing());
}

void TestPictureFiles::otherColumnsOpenNothing()
{
    FilesShop shop;
    QVERIFY(shop.start());
    QVERIFY(!shop.clickAndRun("P_PART_NUMBER", [&] { shop.form->CloseButton->click(); }));
    QCOMPARE(PictureListsWindow::modeForField("p_set_data"), 2);
    QCOMPARE(PictureListsWindow::modeForField("P_PICTURES"), 0);
}

void TestPictureFiles::findFile_data()
{
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("after");

    QTest::newRow("empty list") << QVariant() << QStringList{"C:\\p\\a.bmp"} << "C:\\p\\a.bmp\r\n";
    QTest::newRow("twice") << QVariant() << QStringList{"/p/a.bmp", "C:\\p\\b.png"}
                           << "/p/a.bmp\r\nC:\\p\\b.png\r\n";
    QTest::newRow("typed last line") << QVariant("x.bmp\r\ny.jpg") << QStringList{"/p/a.bmp"}
                                     << "x.bmp\r\ny.jpg\r\n/p/a.bmp\r\n";
    QTest::newRow("ends in a break")
        << QVariant("x.bmp\r\n") << QStringList{"/p/a.bmp"} << "x.bmp\r\n/p/a.bmp\r\n";
}

void TestPictureFiles::findFile()
{
    QFETCH(QVariant, before);
    QFETCH(QStringList, chosen);
    QFETCH(QString, after);

    FilesShop shop(before);
    QVERIFY(shop.start());
    QList<ui::FileDialogRequest> requests;
    int answer = 0;
    ui::setFileDialogAnswer([&](const ui::FileDialogRequest& request) {
        requests << request;
        return chosen.value(answer++);
    });
    QString field;
    bool changed = false;
    bool editing = false;
    QVERIFY(shop.clickAndRun("P_PICTURE", [&] {
        for (int i = 0; i < chosen.size(); ++i)
            shop.form->FindFileButton->click();
        field = shop.field("P_PICTURE");
        changed = shop.form->MemoChanged;
        editing = shop.run.dm().Table1.isEditing();
        shop.form->CloseButton->click();
    }));
    QCOMPARE(field, after);
    QVERIFY(changed);
    QVERIFY(editing);
    QCOMPARE(QGuiApplication::clipboard()->text(), chosen.last() + "\r\n");
    QCOMPARE(shop.stored("P_PICTURE"), after);
    QCOMPARE(requests.first().filter,
             QStringLiteral("Picture Files (*.bmp,*.jpg,*.png)|*.bmp;*.jpg;*.jpeg;*.png"));
    // The second dialog starts in the folder of the file chosen first.
    if (chosen.size() > 1) QCOMPARE(requests[1].directory, QStringLiteral("/p"));
}

void TestPictureFiles::cancelledFindFileChangesNothing()
{
    FilesShop shop(QStringLiteral("a.bmp\r\n"));
    QVERIFY(shop.start());
    QString answer = QStringLiteral("/p/b.jpg");
    ui::setFileDialogAnswer([&](const ui::FileDialogRequest&) { return answer; });
    bool untouched = false;
    QString text;
    bool changed = false;
    QVERIFY(shop.clickAndRun("P_PICTURE", [&] {
        answer.clear();
        shop.form->FindFileButton->click();
        untouched = !shop.form->MemoChanged && !shop.run.dm().Table1.isEditing();
        answer = QStringLiteral("/p/b.jpg");
        shop.form->FindFileButton->click();
        answer.clear();
        shop.form->FindFileButton->click();
        text = shop.field("P_PICTURE");
        changed = shop.form->MemoChanged;
        shop.form->CloseButton->click();
    }));
    QVERIFY(untouched);
    QVERIFY(changed);
    QCOMPARE(text, QStringLiteral("a.bmp\r\n/p/b.jpg\r\n"));
}

// Close without a change leaves even a pending edit of the record alone.
void TestPictureFiles::closeWithoutChangeCommitsNothing()
{
    FilesShop shop(QStringLiteral("a.bmp\r\n"));
    QVERIFY(shop.start());
    TableView& programs = shop.run.dm().Table1;
    programs.edit();
    programs.fieldByName("P_CUSTOMER").setAsString("Acme");
    QVERIFY(shop.clickAndRun("P_SET_DATA", [&] { shop.form->CloseButton->click(); }));
    QVERIFY(programs.isEditing());
    QCOMPARE(shop.stored("P_CUSTOMER"), QString());
    QVERIFY(!shop.form->MemoChanged);
}

void TestPictureFiles::closeCommitsTyping()
{
    FilesShop shop;
    QVERIFY(shop.start());
    QVERIFY(shop.clickAndRun("P_SET_DATA", [&] {
        shop.form->DBMemo1->moveCursor(QTextCursor::End);
        QTest::keyClick(shop.form->DBMemo1, Qt::Key_Return);
        QTest::keyClicks(shop.form->DBMemo1, "Stop at 12");
        shop.form->CloseButton->click();
    }));
    QCOMPARE(shop.stored("P_SET_DATA"), QStringLiteral("Vice at 40 Nm\r\nStop at 12"));
    QVERIFY(!shop.run.dm().Table1.isEditing());
    QVERIFY(!shop.form->MemoChanged);
}

void TestPictureFiles::closeBoxLeavesTheChangePending()
{
    FilesShop shop;
    QVERIFY(shop.start());
    QVERIFY(shop.clickAndRun("P_SET_DATA", [&] {
        QTest::keyClicks(shop.form->DBMemo1, "x");
        shop.form->close();
    }));
    QVERIFY(shop.run.dm().Table1.isEditing());
    QCOMPARE(shop.stored("P_SET_DATA"), QStringLiteral("Vice at 40 Nm"));
    QVERIFY(shop.field("P_SET_DATA").startsWith("x"));
}

void TestPictureFiles::failedCommitIsSilent()
{
    FilesShop shop;
    QVERIFY(shop.start());
    TableView& programs = shop.run.dm().Table1;
    programs.hooks.beforePost = [](Dataset&) { throw DataError(QStringLiteral("locked")); };
    bool closed = shop.clickAndRun("P_SET_DATA", [&] {
        QTest::keyClicks(shop.form->DBMemo1, "x");
        shop.form->CloseButton->click();
    });
    programs.hooks.beforePost = nullptr;
    QVERIFY(closed);
    QCOMPARE(ui::shownMessages(), QStringList());
    QVERIFY(programs.isEditing());
}

QTEST_MAIN(TestPictureFiles)
#include "tst_picturefiles.moc"

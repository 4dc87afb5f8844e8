// The Image window: the tool's picture and the tool list's picture list, stepped through with
// the arrows, names resolved against the picture folder, the loader's messages and the fitting
// rule.
#include "main/MainFixture.h"

#include "data/DataError.h"

#include <QDataStream>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <sys/stat.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// Pictures of distinct sizes, so that the one shown is known by its size.
const QSize SizeA(40, 20); // a.bmp
const QSize SizeB(20, 40); // b.jpg
const QSize SizeC(30, 30); // c.png

void writePicture(const QString& path, const QSize& size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY2(image.save(path, format), qPrintable(path));
}

// The check sum of PNG chunks (CRC-32).
quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG chunk: length, type, data and check sum.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << quint32(data.size());
    stream.writeRawData(type.constData(), int(type.size()));
    stream.writeRawData(data.constData(), int(data.size()));
    stream << crc32Of(type + data);
    return out;
}

// A PNG file that says it holds `size` pixels of one bit each, with only its first row of
// pixels in it.
void writePngHeader(const QString& path, const QSize& size)
{
    QByteArray header;
    QDataStream(&header, QIODevice::WriteOnly)
        << quint32(size.width()) << quint32(size.height()) << quint8(1) << quint8(0) << quint8(0)
        << quint8(0) << quint8(0);
    // qCompress puts the length in front of a zlib stream.
    const QByteArray pixels = qCompress(QByteArray(1 + (size.width() + 7) / 8, '\0')).mid(4);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("IDAT", pixels) +
               pngChunk("IEND", {}));
}

// A shop with a.bmp, b.jpg and c.png in its folder and one tool list with one tool.
struct PictureShop
{
    ShopRun run;
    qint64 list = 0;

    PictureShop()
    {
        writePicture(run.shop.file("a.bmp"), SizeA, "BMP");
        writePicture(run.shop.file("b.jpg"), SizeB, "JPEG");
        writePicture(run.shop.file("c.png"), SizeC, "PNG");
        list = run.shop.addProgram(QStringLiteral("4711"));
        run.shop.addTools(list, {1});
    }
    void setPictures(const QString& text)
    {
        execSql(run.shop.toolList(), "UPDATE Programs SET P_PICTURE = ? WHERE P_ID = ?",
                {text.isNull() ? QVariant() : QVariant(text), list});
    }
    void setToolPicture(const QString& name)
    {
        execSql(run.shop.toolList(), "UPDATE Tool8 SET T_PICTURE = ?", {name});
    }
    bool start()
    {
        if (!run.start()) return false;
        form = run.program->pictureViewer();
        return true;
    }
    QSize shown() const { return form->Image1->picture().size(); }
    PictureViewer* form = nullptr;
};

} // namespace

class TestPictureViewer : public QObject
{
    Q_OBJECT
private slots:
    void pictureLines_data();
    void pictureLines();
    void stepping_data();
    void stepping();
    void leadingLineBreak();
    void loaderMessages_data();
    void loaderMessages();
    void nameResolution();
    void arrowsFollowTheCommand();
    void emptyFieldsChangeNothing();
    void notFollowingTheRecord();
    void fitRect_data();
    void fitRect();
    void resizeRescales();
    void hugePictureShows();
};

void TestPictureViewer::pictureLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("two, as written") << "a.bmp\r\nb.jpg\r\n" << QStringList{"a.bmp", "b.jpg"};
    QTest::newRow("no final break") << "a.bmp\r\nb.jpg" << QStringList{"a.bmp", "b.jpg"};
    QTest::newRow("empty middle") << "a.bmp\r\n\r\nb.jpg\r\n" << QStringList{"a.bmp", "", "b.jpg"};
    QTest::newRow("leading break") << "\r\nb.jpg" << QStringList{"", "b.jpg"};
    QTest::newRow("bare LF") << "a.bmp\nb.jpg\n" << QStringList{"a.bmp", "b.jpg"};
    QTest::newRow("spaces kept") << " a.bmp \r\n" << QStringList{" a.bmp "};
    QTest::newRow("two final breaks") << "a.bmp\r\n\r\n" << QStringList{"a.bmp", ""};
}

void TestPictureViewer::pictureLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(PictureViewer::pictureLines(text), lines);
}

void TestPictureViewer::stepping_data()
{
    QTest::addColumn<QString>("pictures");
    QTest::addColumn<QString>("steps"); // n: Next, p: Previous
    QTest::addColumn<QList<int>>("indexes");
    QTest::addColumn<QList<QSize>>("shown");

    QTest::newRow("two entries") << "a.bmp\r\nb.jpg\r\n"
                                 << "nnpp" << QList<int>{2, 1, 2, 1}
                                 << QList<QSize>{SizeB, SizeA, SizeB, SizeA};
    QTest::newRow("previous wraps") << "a.bmp\r\nb.jpg\r\nc.png\r\n"
                                    << "pp" << QList<int>{3, 2} << QList<QSize>{SizeC, SizeB};
    QTest::newRow("one entry") << "c.png\r\n"
                               << "np" << QList<int>{1, 1} << QList<QSize>{SizeC, SizeC};
    QTest::newRow("empty middle line")
        << "a.bmp\r\n\r\nb.jpg"
        << "nnnp" << QList<int>{2, 3, 1, 3} << QList<QSize>{SizeA, SizeB, SizeA, SizeB};
}

void TestPictureViewer::stepping()
{
    QFETCH(QString, pictures);
    QFETCH(QString, steps);
    QFETCH(QList<int>, indexes);
    QFETCH(QList<QSize>, shown);

    PictureShop shop;
    shop.setPictures(pictures);
    QVERIFY(shop.start());
    shop.run.main().iconButton("Display Pictures")->click();
    QVERIFY(shop.form->isVisible());
    QCOMPARE(shop.form->pictureIndex(), 1);
    for (int i = 0; i < steps.size(); ++i) {
        QPushButton* arrow =
            steps[i] == QLatin1Char('n') ? shop.form->NextButton : shop.form->PreviousButton;
        arrow->click();
        QCOMPARE(shop.form->pictureIndex(), indexes[i]);
        QCOMPARE(shop.shown(), shown[i]);
    }
    QCOMPARE(ui::shownMessages(), QStringList());
}

// The first entry is empty: the picture folder itself goes to the loader, which refuses it, and
// the window stays hidden with the new list in effect.
void TestPictureViewer::leadingLineBreak()
{
    PictureShop shop;
    shop.setPictures("\r\nb.jpg");
    QVERIFY(shop.start());
    shop.run.main().iconButton("Display Pictures")->click();
    QCOMPARE(ui::shownMessages(), QStringList{"Unknown picture file extension (.)"});
    QVERIFY(!shop.form->isVisible());
    QCOMPARE(shop.form->pictureList(), (QStringList{"", "b.jpg"}));
    QCOMPARE(shop.form->pictureIndex(), 1);
    QVERIFY(!shop.form->NextButton->isHidden());
    shop.form->NextButton->click();
    QCOMPARE(shop.shown(), SizeB);
}

void TestPictureViewer::loaderMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // %1: the shop folder with '/'
    QTest::newRow("missing picture") << "gone.bmp"
                                     << "Cannot open file %1gone.bmp";
    QTest::newRow("missing, capital extension") << "gone.JPG"
                                                << "Cannot open file %1gone.JPG";
    QTest::newRow("missing text file") << "gone.txt"
                                       << "Unknown picture file extension (.txt)";
    QTest::newRow("no extension") << "gone"
                                  << "Unknown picture file extension (.)";
    QTest::newRow("dot in folder only") << "v1.2/gone"
                                        << "Unknown picture file extension (.)";
    QTest::newRow("not a picture inside") << "broken.jpg"
                                          << "Cannot read the picture in %1broken.jpg: ";
    // Names that are no plain file are refused at once, never waited on.
    QTest::newRow("a pipe") << "pipe.png"
                            << "Cannot read the picture in %1pipe.png: it is a pipe, not a file";
    QTest::newRow("a folder") << "folder.bmp"
                              << "Cannot read the picture in %1folder.bmp: it is a folder, not a "
                                 "file";
    // 100,000 x 100,000 pixels of two colours: too many to hold, and no reader scales them.
    QTest::newRow("too large") << "vast.png"
                               << "Cannot show the picture in %1vast.png: it is too large to show "
                                  "(100000 × 100000 pixels)";
}

void TestPictureViewer::loaderMessages()
{
    QFETCH(QString, name);
    QFETCH(QString, message);

    PictureShop shop;
    QFile broken(shop.run.shop.file("broken.jpg"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("no picture here");
    broken.close();
    QCOMPARE(::mkfifo(QFile::encodeName(shop.run.shop.file("pipe.png")).constData(), 0600), 0);
    QVERIFY(QDir(shop.run.shop.dir()).mkdir("folder.bmp"));
    writePngHeader(shop.run.shop.file("vast.png"), QSize(100000, 100000));
    shop.setPictures("a.bmp\r\n" + name + "\r\n");
    shop.run.writeIni("[Corvane]\nPicturePath=" + shop.run.folder() + "\n");
    QVERIFY(shop.start());
    shop.run.main().iconButton("Display Pictures")->click();
    QCOMPARE(shop.shown(), SizeA);
    shop.form->NextButton->click();
    QCOMPARE(shop.form->pictureIndex(), 2);
    QCOMPARE(ui::shownMessages().size(), 1);
    const QString expected = message.contains("%1") ? message.arg(shop.run.folder()) : message;
    QVERIFY2(ui::shownMessages().constFirst().startsWith(expected),
             qPrintable(ui::shownMessages().constFirst()));
    // The picture shown before stays, and so does the window.
    QCOMPARE(shop.shown(), SizeA);
    QVERIFY(shop.form->isVisible());
}

void TestPictureViewer::nameResolution()
{
    PictureShop shop;
    QDir(shop.run.shop.dir()).mkpath("pics/sub");
    writePicture(shop.run.shop.file("pics/p.png"), QSize(11, 7), "PNG");
    writePicture(shop.run.shop.file("pics/sub/p.png"), QSize(17, 7), "PNG");
    writePicture(shop.run.shop.file("abs.png"), QSize(19, 7), "PNG");
    QDir(shop.run.shop.dir()).mkpath("sub");
    writePicture(shop.run.shop.file("sub/p.png"), QSize(13, 7), "PNG");
    shop.setPictures("p.png\r\nsub/p.png\r\n" + shop.run.shop.file("abs.png") + "\r\n");
    shop.run.writeIni("[Corvane]\nPicturePath=pics/\n");
    QVERIFY(shop.start());
    QCOMPARE(shop.form->resolvePictureName("p.png"), QStringLiteral("pics/p.png"));
    QCOMPARE(shop.form->resolvePictureName("sub\\p.png"), QStringLiteral("sub\\p.png"));
    QCOMPARE(shop.form->resolvePictureName(" p.png "), QStringLiteral("pics/ p.png "));
    shop.run.main().iconButton("Display Pictures")->click();
    QCOMPARE(shop.shown(), QSize(11, 7)); // from the picture folder
    shop.form->NextButton->click();
    QCOMPARE(shop.shown(), QSize(13, 7)); // from the working directory
    shop.form->NextButton->click();
    QCOMPARE(shop.shown(), QSize(19, 7)); // from where it says

    // An empty picture folder leaves bare names in the working directory.
    shop.run.program->state().picturePath.clear();
    QCOMPARE(shop.form->resolvePictureName("p.png"), QStringLiteral("p.png"));
}

void TestPictureViewer::arrowsFollowTheCommand()
{
    PictureShop shop;
    shop.setPictures("a.bmp\r\nb.jpg\r\n");
    shop.setToolPicture("c.png");
    QVERIFY(shop.start());
    MainWindow& main = shop.run.main();
    main.iconButton("Display Pictures")->click();
    shop.form->NextButton->click();
    QCOMPARE(shop.form->pictureIndex(), 2);

    main.iconButton("Show Tool Picture")->click();
    QCOMPARE(shop.shown(), SizeC);
    QVERIFY(shop.form->NextButton->isHidden());
    QVERIFY(shop.form->PreviousButton->isHidden());
    QCOMPARE(shop.form->pictureIndex(), 2); // the list is left as it was

    main.iconButton("Display Pictures")->click();
    QVERIFY(!shop.form->NextButton->isHidden());
    QVERIFY(!shop.form->PreviousButton->isHidden());
    QCOMPARE(shop.form->pictureIndex(), 1);
    QCOMPARE(shop.shown(), SizeA);

    // OK hides the window; what it holds stays.
    shop.form->OkButton->click();
    QVERIFY(!shop.form->isVisible());
    QCOMPARE(shop.shown(), SizeA);
    QVERIFY(!shop.form->NextButton->isHidden());

    // A failed Show Tool Picture hides the arrows all the same and leaves the window hidden.
    shop.setToolPicture("gone.png");
    shop.run.dm().Table2.refresh();
    main.iconButton("Show Tool Picture")->click();
    QVERIFY(!shop.form->isVisible());
    QVERIFY(shop.form->NextButton->isHidden());
    QCOMPARE(ui::shownMessages(), QStringList{"Cannot open file gone.png"});
}

void TestPictureViewer::emptyFieldsChangeNothing()
{
    PictureShop shop;
    shop.setPictures("a.bmp\r\n");
    QVERIFY(shop.start());
    MainWindow& main = shop.run.main();
    main.iconButton("Display Pictures")->click();
    shop.form->hide();
    execSql(shop.run.shop.toolList(), "UPDATE Programs SET P_PICTURE = ''");
    shop.run.dm().Table1.refresh();
    main.iconButton("Display Pictures")->click();
    main.iconButton("Show Tool Picture")->click(); // T_PICTURE is empty too
    QVERIFY(!shop.form->isVisible());
    QVERIFY(!shop.form->NextButton->isHidden());
    QCOMPARE(shop.form->pictureList(), QStringList{"a.bmp"});
    QCOMPARE(ui::shownMessages(), QStringList());
}

void TestPictureViewer::notFollowingTheRecord()
{
    PictureShop shop;
    shop.setPictures("a.bmp\r\n");
    const qint64 other = shop.run.shop.addProgram(QStringLiteral("4712"));
    execSql(shop.run.shop.toolList(), "UPDATE Programs SET P_PICTURE = 'b.jpg' WHERE P_ID = ?",
            {other});
    QVERIFY(shop.start());
    shop.run.main().iconButton("Display Pictures")->click();
    shop.run.dm().Table1.next();
    QCOMPARE(shop.shown(), SizeA);
    shop.run.main().iconButton("Display Pictures")->click();
    QCOMPARE(shop.shown(), SizeB);
}

void TestPictureViewer::fitRect_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("drawn");
    QTest::newRow("wide, width-bound") << QSize(200, 100) << QSize(100, 100) << QSize(100, 50);
    QTest::newRow("wide, height-bound") << QSize(200, 100) << QSize(300, 90) << QSize(180, 90);
    QTest::newRow("wide, enlarged") << QSize(20, 10) << QSize(100, 100) << QSize(100, 50);
    QTest::newRow("tall, height-bound") << QSize(100, 200) << QSize(100, 100) << QSize(50, 100);
    QTest::newRow("tall, width-bound") << QSize(100, 200) << QSize(40, 100) << QSize(40, 80);
    QTest::newRow("square in wide area") << QSize(50, 50) << QSize(300, 120) << QSize(120, 120);
    QTest::newRow("square in tall area") << QSize(50, 50) << QSize(120, 300) << QSize(120, 120);
    QTest::newRow("truncated") << QSize(3, 2) << QSize(100, 100) << QSize(100, 66);
    QTest::newRow("truncated width") << QSize(2, 3) << QSize(100, 100) << QSize(66, 100);
    QTest::newRow("no picture") << QSize(0, 0) << QSize(100, 100) << QSize(0, 0);
}

void TestPictureViewer::fitRect()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, area);
    QFETCH(QSize, drawn);
    const QRect r = PictureArea::fitRect(picture, area);
    QCOMPARE(r.size().expandedTo(QSize(0, 0)), drawn);
    if (!drawn.isEmpty()) QCOMPARE(r.topLeft(), QPoint(0, 0));
}

void TestPictureViewer::resizeRescales()
{
    PictureShop shop;
    shop.setPictures("a.bmp\r\n");
    QVERIFY(shop.start());
    shop.run.main().iconButton("Display Pictures")->click();
    PictureViewer* form = shop.form;
    QCOMPARE(form->windowTitle(), QStringLiteral("Image"));
    form->resize(400, 334);
    QTRY_COMPARE(form->Image1->size(), QSize(400, 300));
    QCOMPARE(form->Image1->drawnRect(), QRect(0, 0, 400, 200));
    form->resize(200, 334);
    QTRY_COMPARE(form->Image1->size(), QSize(200, 300));
    QCOMPARE(form->Image1->drawnRect(), QRect(0, 0, 200, 100));
    // What is painted: the picture's colour at the top left, the background below it.
    const QImage grabbed = form->Image1->grab().toImage();
    QCOMPARE(QColor(grabbed.pixel(5, 5)), QColor(Qt::darkCyan));
    QCOMPARE(QColor(grabbed.pixel(5, 150)), QColor(240, 251, 255));
}

// A valid picture of 12000 x 12000 pixels, more than the image reader takes at once: it shows,
// read at the size of the screen, and it is fitted by its own proportions.
void TestPictureViewer::hugePictureShows()
{
    PictureShop shop;
    {
        QImage huge(12000, 6000, QImage::Format_Mono);
        huge.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        huge.fill(1);
        // A black left half.
        for (int y = 0; y < huge.height(); ++y)
            std::memset(huge.scanLine(y), 0, 6000 / 8);
        QVERIFY(huge.save(shop.run.shop.file("huge.png"), "PNG"));
    }
    shop.setToolPicture(shop.run.shop.file("huge.png"));
    QVERIFY(shop.start());
    shop.run.main().iconButton("Show Tool Picture")->click();
    QVERIFY2(ui::shownMessages().isEmpty(), qPrintable(ui::shownMessages().join('\n')));
    PictureViewer* form = shop.form;
    QVERIFY(form->isVisible());
    QCOMPARE(form->Image1->pictureSize(), QSize(12000, 6000));
    const QSize screen = form->largestShown();
    QVERIFY(form->Image1->picture().width() <= screen.width());
    QVERIFY(form->Image1->picture().height() <= screen.height());
    QCOMPARE(form->Image1->picture().width(), form->Image1->picture().height() * 2);
    form->resize(400, 334);
    QTRY_COMPARE(form->Image1->drawnRect(), QRect(0, 0, 400, 200));
    const QImage grabbed = form->Image1->grab().toImage();
    QCOMPARE(qGray(grabbed.pixel(100, 100)), 0);
    QCOMPARE(qGray(grabbed.pixel(300, 100)), 255);
}

QTEST_MAIN(TestPictureViewer)
#include "tst_pictureviewer.moc"

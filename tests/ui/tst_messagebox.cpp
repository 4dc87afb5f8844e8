#include "ui/MessageBox.h"
#include "ui/Style.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <algorithm>

using namespace corvane;

// The one message box, shown for real: it sizes itself to its text and every word can be read.
class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void showsEveryWord_data();
    void showsEveryWord();
    void questionsAnswerWithTheirButtons_data();
    void questionsAnswerWithTheirButtons();

private:
    struct Seen
    {
        QString labelText;
        QSize boxSize;
        Qt::WindowFlags flags;
        QStringList problems;
    };
    // Runs `show`, which opens a box, and looks at the box once it is on screen before pressing
    // the button `press` (by its text).
    Seen inspect(const std::function<void()>& show, const QString& press);
};

void TestMessageBox::initTestCase()
{
    ui::applyStyle(*qApp);
    ui::setAutoAnswer({});
}

TestMessageBox::Seen TestMessageBox::inspect(const std::function<void()>& show,
                                             const QString& press)
{
    Seen seen;
    bool looked = false;
    bool settling = false;
    std::function<void()> look = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(10, look);
            return;
        }
        if (!settling) { // let the box lay itself out again as it would on screen
            settling = true;
            QTimer::singleShot(50, look);
            return;
        }
        looked = true;
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label) {
            seen.problems << QStringLiteral("no text label");
        } else {
            seen.labelText = label->text();
            const QFontMetrics fm(label->font());
            const int room = label->contentsRect().width();
            const QStringList lines = label->text().split(QLatin1Char('\n'));
            // The label clips what it paints: the ink of a line (which may reach past its
            // advance) must lie inside it.
            const auto inkRight = [&](const QString& line) {
                return label->contentsRect().left() +
                       std::max(fm.horizontalAdvance(line), fm.boundingRect(line).right() + 1);
            };
            if (!label->wordWrap()) {
                for (const QString& line : lines)
                    if (fm.horizontalAdvance(line) > room || inkRight(line) > label->width())
                        seen.problems << QStringLiteral("line cut: %1 (%2 > %3 pixels)")
                                             .arg(line)
                                             .arg(inkRight(line))
                                             .arg(label->width());
                if (label->height() < lines.size() * fm.lineSpacing())
                    seen.problems << QStringLiteral("lines cut off below");
            } else {
                for (const QString& line : lines)
                    for (const QString& word : line.split(QLatin1Char(' ')))
                        if (fm.horizontalAdvance(word) > room)
                            seen.problems << QStringLiteral("word cut: ") + word;
                if (label->heightForWidth(label->width()) > label->height())
                    seen.problems << QStringLiteral("wrapped text cut off below");
            }
            if (!box->rect().contains(label->geometry()))
                seen.problems << QStringLiteral("label outside the box");
        }
        seen.boxSize = box->size();
        seen.flags = box->windowFlags();
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->text().remove(QLatin1Char('&')) == press) button->click();
    };
    QTimer::singleShot(0, look);
    show();
    if (!looked) seen.problems << QStringLiteral("no box was shown");
    return seen;
}

void TestMessageBox::showsEveryWord_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("short question") << "Delete record?";
    QTest::newRow("empty dataset") << "Cannot perform this operation on an empty dataset";
    QTest::newRow("closed dataset") << "Cannot perform this operation on a closed dataset";
    QTest::newRow("query refusal")
        << "Only a single read-only query can be run here. This statement was not run; nothing "
           "was changed.";
    QTest::newRow("two lines") << "No SQL statment for Button3\r\nCtrl-click button to set.";
    QTest::newRow("long path")
        << "The file '/home/shop/floor/machining/cell-4/tool-lists/2026/corvane2000.mdb' is a "
           "Microsoft Access database. Corvane opens only its own databases; convert it with "
           "\"corvane-db import-mdb\".";
    QTest::newRow("many lines") << "one\r\ntwo\r\nthree\r\nfour\r\nfive";
}

void TestMessageBox::showsEveryWord()
{
    QFETCH(QString, text);

    const Seen seen = inspect([&] { ui::showMessage(nullptr, text); }, QStringLiteral("OK"));
    QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems.join(QLatin1String("; "))));
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QCOMPARE(seen.labelText, shown);
    QCOMPARE(ui::shownMessages().last(), text); // the literal text, CR LF included

    // Wide enough for a short text, never wider than the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(seen.boxSize.width() >= 260, qPrintable(QString::number(seen.boxSize.width())));
    QVERIFY(seen.boxSize.width() <= screen.width());
    QVERIFY(seen.boxSize.height() <= screen.height());

    // A dialog frame: title and close, no minimise or maximise.
    QVERIFY(seen.flags & Qt::CustomizeWindowHint);
    QVERIFY(seen.flags & Qt::WindowTitleHint);
    QVERIFY(seen.flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(seen.flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(seen.flags & Qt::WindowMaximizeButtonHint));
}

void TestMessageBox::questionsAnswerWithTheirButtons_data()
{
    QTest::addColumn<bool>("okCancel");
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("expected");

    QTest::newRow("Yes") << false << "Yes" << true;
    QTest::newRow("No") << false << "No" << false;
    QTest::newRow("OK") << true << "OK" << true;
    QTest::newRow("Cancel") << true << "Cancel" << false;
}

void TestMessageBox::questionsAnswerWithTheirButtons()
{
    QFETCH(bool, okCancel);
    QFETCH(QString, press);
    QFETCH(bool, expected);

    const QString text = QStringLiteral("Delete 15-6625-09 and all its Tools?");
    bool answer = !expected;
    const Seen seen = inspect(
        [&] { answer = okCancel ? ui::askOkCancel(nullptr, text) : ui::askYesNo(nullptr, text); },
        press);
    QVERIFY2(seen.problems.isEmpty(), qPrintable(seen.problems.join(QLatin1String("; "))));
    QCOMPARE(answer, expected);
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"

#include "ui/MessageBox.h"
#include "ui/Placement.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

#include <algorithm>

namespace corvane::ui {

namespace {

constexpr int KeptMessages = 100;

AutoAnswer& autoAnswer()
{
    static AutoAnswer answer;
    return answer;
}

QStringList& shown()
{
    static QStringList texts;
    return texts;
}

// A box is never narrower than this, so that a short question does not look squeezed.
constexpr int LeastWidth = 260;
// Room at the right of the text for ink past the last advance, in pixels.
constexpr int InkOverhang = 3;

// Sizes itself to its text (the message box wraps lines longer than about half the screen, at
// word boundaries) and moves to the middle of the screen once its final size is known, before
// it appears. Its frame offers only the close button, as a dialog's does.
class CentredMessageBox : public QMessageBox
{
public:
    CentredMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                      QWidget* parent)
        : QMessageBox(icon, title, text, buttons, parent)
    {
        setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                       Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        // A line is as wide as its characters' advances, but the last letter's ink may reach a
        // pixel or two past them (the bar of a final "t"): room for it inside the label, which
        // clips what it paints.
        if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setContentsMargins(0, 0, InkOverhang, 0);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        // The message box fixes its size to its text here, then the box widens for a word it
        // cannot break (a file path) and for a short text.
        QMessageBox::showEvent(event);
        fitToText();
        centreOnScreen(this);
    }

    bool event(QEvent* event) override
    {
        // The message box sizes itself to its text again on every new layout (a new font or
        // style, for one); the fitting follows each time.
        const bool done = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible()) fitToText();
        return done;
    }

private:
    void fitToText()
    {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label) return;
        const QFontMetrics metrics(label->font());
        int longest = 0;
        for (const QString& line : label->text().split(QLatin1Char('\n'))) {
            if (!label->wordWrap()) {
                longest = std::max(longest, metrics.horizontalAdvance(line));
                continue;
            }
            for (const QString& word : line.split(QLatin1Char(' ')))
                longest = std::max(longest, metrics.horizontalAdvance(word));
        }
        const QScreen* screen = this->screen();
        const int widest = screen ? screen->availableGeometry().width() - 40 : 1000;
        const int wanted = std::max(width() + longest - label->contentsRect().width(), LeastWidth);
        const int newWidth = std::min(wanted, std::max(widest, width()));
        if (newWidth <= width()) return;
        setFixedWidth(newWidth);
        layout()->activate();
        const int newHeight = layout()->hasHeightForWidth()
                                  ? layout()->totalHeightForWidth(newWidth)
                                  : layout()->totalMinimumSize().height();
        setFixedHeight(std::max(newHeight, layout()->totalMinimumSize().height()));
        QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
    }
};

QMessageBox::StandardButton run(QWidget* parent, const QString& text, Buttons buttons)
{
    shown().append(text);
    if (shown().size() > KeptMessages) shown().removeFirst();
    if (autoAnswer()) return autoAnswer()(text, buttons);

    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    QMessageBox::Icon icon = QMessageBox::Information;
    if (buttons == Buttons::YesNo) {
        standard = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
        icon = QMessageBox::Question;
    } else if (buttons == Buttons::YesNoCancel) {
        standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        icon = QMessageBox::Question;
    } else if (buttons == Buttons::OkCancel) {
        standard = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        icon = QMessageBox::Question;
    }
    // Line breaks are stored as CR LF; the label breaks at the LF alone.
    QString shownText = text;
    shownText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    CentredMessageBox box(icon, MessageBoxTitle, shownText, standard, parent);
    box.setObjectName(MessageBoxObjectName);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(escape);
    box.setDefaultButton(buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel
                             ? QMessageBox::Yes
                             : QMessageBox::Ok);
    const int result = box.exec();
    // A box closed without a button (the title bar's close) counts as its escape button.
    return result == QMessageBox::Ok || result == QMessageBox::Yes || result == QMessageBox::No ||
                   result == QMessageBox::Cancel
               ? QMessageBox::StandardButton(result)
               : escape;
}

} // namespace

void showMessage(QWidget* parent, const QString& text)
{
    run(parent, text, Buttons::Ok);
}

bool askYesNo(QWidget* parent, const QString& text)
{
    return run(parent, text, Buttons::YesNo) == QMessageBox::Yes;
}

bool askOkCancel(QWidget* parent, const QString& text)
{
    return run(parent, text, Buttons::OkCancel) == QMessageBox::Ok;
}

QMessageBox::StandardButton askYesNoCancel(QWidget* parent, const QString& text)
{
    const QMessageBox::StandardButton answer = run(parent, text, Buttons::YesNoCancel);
    return answer == QMessageBox::Yes || answer == QMessageBox::No ? answer : QMessageBox::Cancel;
}

void setAutoAnswer(AutoAnswer answer)
{
    autoAnswer() = std::move(answer);
}

QStringList shownMessages()
{
    return shown();
}

void clearShownMessages()
{
    shown().clear();
}

} // namespace corvane::ui

#include "ui/MessageBox.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>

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

// Moves itself to the middle of the screen once its final size is known, before it appears.
class CentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        QScreen* screen = parentWidget() ? parentWidget()->screen() : nullptr;
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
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
    } else if (buttons == Buttons::OkCancel) {
        standard = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        icon = QMessageBox::Question;
    }
    CentredMessageBox box(icon, MessageBoxTitle, text, standard, parent);
    box.setObjectName(MessageBoxObjectName);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(escape);
    box.setDefaultButton(buttons == Buttons::YesNo ? QMessageBox::Yes : QMessageBox::Ok);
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

#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The one message box of the program: title "Corvane", centred on the screen, object name
// "CorvaneMessageBox". A plain message has one OK button; a question has Yes and No, or OK and
// Cancel.
namespace corvane::ui {

inline const QString MessageBoxTitle = QStringLiteral("Corvane");
inline const QString MessageBoxObjectName = QStringLiteral("CorvaneMessageBox");

enum class Buttons { Ok, YesNo, OkCancel, YesNoCancel };

void showMessage(QWidget* parent, const QString& text);
bool askYesNo(QWidget* parent, const QString& text);    // true on Yes
bool askOkCancel(QWidget* parent, const QString& text); // true on OK
// Yes, No or Cancel (Cancel also when the box is closed).
QMessageBox::StandardButton askYesNoCancel(QWidget* parent, const QString& text);

// For tests and unattended runs: while an answer function is set, no box is shown; the function
// gets the text and the buttons and returns the button pressed (QMessageBox::Yes, No, Ok or
// Cancel). An empty function shows boxes again.
using AutoAnswer = std::function<QMessageBox::StandardButton(const QString& text, Buttons)>;
void setAutoAnswer(AutoAnswer answer);

// The texts of the boxes of this run (shown or answered automatically), oldest first; the last
// 100 are kept.
QStringList shownMessages();
void clearShownMessages();

} // namespace corvane::ui

#pragma once

#include <functional>

class QWidget;

namespace corvane::ui {

// Runs a command the way the event loop does: a data or file failure stops the command and is
// shown in the message box, a silent stop (Abort) is dropped. Returns true when the command
// finished.
bool guarded(QWidget* parent, const std::function<void()>& command);

} // namespace corvane::ui

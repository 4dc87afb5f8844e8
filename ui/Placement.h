#pragma once

class QWidget;

namespace corvane::ui {

// Moves a window so that its frame stands in the middle of the screen of its parent (or of the
// primary screen).
void centreOnScreen(QWidget* window);

} // namespace corvane::ui

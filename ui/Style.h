#pragma once

class QApplication;

namespace corvane::ui {

// The application's look: the Fusion style, a calm light palette and the style sheet
// ":/corvane.qss". Call once, before the first window is made.
void applyStyle(QApplication& app);

} // namespace corvane::ui

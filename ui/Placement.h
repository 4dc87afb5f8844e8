#pragma once

#include <QRect>

class QWidget;

namespace corvane::ui {

// Moves a window so that its frame stands in the middle of the screen of its parent (or of the
// primary screen).
void centreOnScreen(QWidget* window);

// The free area of the desktop: every screen, less the panels the desktop keeps for itself.
// Empty when there is no screen.
QRect desktopArea();

// The frame a window gets for a stored place and size on a desktop whose free area is `area`:
// never larger than the area; at its stored place as long as its top-left corner lies on the
// area, otherwise moved onto the area as a whole. Any whole numbers may come in (a hand-edited
// settings file); an empty area leaves the size as it is, bounded by what a window can be.
QRect fitFrameToArea(qint64 left, qint64 top, qint64 width, qint64 height, const QRect& area);

} // namespace corvane::ui

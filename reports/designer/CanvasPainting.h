#pragma once

#include <QColor>

class QFont;
class QPainter;
class QRectF;
class QString;

namespace corvane::designer {

// The colour of what is chosen on the canvas: the selection's frames and handles, the current
// band, the guide of a band being resized.
inline const QColor SelectionColor(0, 102, 204);

// Text drawn as the renderer draws it: the font's points at the device's resolution, the
// rectangle in millimetres of the page.
void drawTextMm(QPainter* p, const QRectF& rect, const QFont& font, int flags, const QString& text,
                bool elide);

} // namespace corvane::designer

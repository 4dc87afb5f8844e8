#include "reports/designer/CanvasPainting.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace corvane::designer {

void drawTextMm(QPainter* p, const QRectF& rect, const QFont& font, int flags, const QString& text,
                bool elide)
{
    const double dpi = p->device()->logicalDpiY();
    const double k = dpi / 25.4;
    p->save();
    p->scale(1 / k, 1 / k);
    const QRectF r(rect.x() * k, rect.y() * k, rect.width() * k, rect.height() * k);
    p->setFont(font);
    QString shown = text;
    if (elide) shown = QFontMetricsF(font, p->device()).elidedText(text, Qt::ElideRight, r.width());
    p->drawText(r, flags, shown);
    p->restore();
}

} // namespace corvane::designer

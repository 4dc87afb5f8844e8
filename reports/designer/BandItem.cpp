#include "reports/designer/BandItem.h"

#include "reports/designer/CanvasPainting.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

namespace corvane::designer {

BandItem::BandItem(const QRectF& rect, const QString& caption, const QColor& fill, bool current)
    : m_rect(rect), m_caption(caption), m_fill(fill), m_current(current)
{
    setZValue(-2);
}

void BandItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_fill.isValid()) p->fillRect(m_rect, m_fill);
    if (m_current) p->fillRect(m_rect, QColor(0, 102, 204, 14));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(6.5);
    const QRectF label(m_rect.right() - 60, m_rect.top(), 59, std::min(4.0, m_rect.height()));
    p->setPen(m_current ? SelectionColor : QColor(140, 140, 140));
    drawTextMm(p, label, font, Qt::AlignRight | Qt::AlignTop, m_caption, true);
}

} // namespace corvane::designer

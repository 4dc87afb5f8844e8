#include "reports/designer/DesignerRuler.h"

#include "reports/designer/DesignerCanvas.h"

#include <QPainter>

#include <cmath>

namespace corvane {

DesignerRuler::DesignerRuler(Qt::Orientation orientation, DesignerCanvas* canvas, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_canvas(canvas)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("HorizontalRuler")
                                                : QStringLiteral("VerticalRuler"));
    setAccessibleName(orientation == Qt::Horizontal
                          ? QStringLiteral("Horizontal ruler, millimetres")
                          : QStringLiteral("Vertical ruler, millimetres"));
    connect(canvas, &DesignerCanvas::viewChanged, this, qOverload<>(&QWidget::update));
    QFont small = font();
    small.setPointSizeF(7);
    setFont(small);
}

QSize DesignerRuler::sizeHint() const
{
    const int thickness = fontMetrics().height() + 8;
    return m_orientation == Qt::Horizontal ? QSize(100, thickness) : QSize(thickness + 8, 100);
}

void DesignerRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::WindowText));
    const QWidget* viewport = m_canvas->viewport();
    const QPoint origin = viewport->mapTo(m_canvas, QPoint(0, 0));
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int length = horizontal ? viewport->width() : viewport->height();
    const QPointF first = m_canvas->mapToScene(QPoint(0, 0));
    const QPointF last = m_canvas->mapToScene(QPoint(viewport->width(), viewport->height()));
    const double from = std::floor(horizontal ? first.x() : first.y());
    const double to = std::ceil(horizontal ? last.x() : last.y());
    const double perMm = m_canvas->pixelsPerMm();
    const int labelEvery = perMm * 10 >= 28 ? 10 : perMm * 20 >= 28 ? 20 : 50;
    const int thickness = horizontal ? height() : width();
    for (int mm = int(from); mm <= int(to); ++mm) {
        const QPoint at = m_canvas->mapFromScene(horizontal ? QPointF(mm, 0) : QPointF(0, mm));
        const int pos = (horizontal ? at.x() + origin.x() : at.y() + origin.y());
        if (pos < 0 || pos > length + (horizontal ? origin.x() : origin.y())) continue;
        int tick = 0;
        if (mm % 10 == 0)
            tick = thickness / 2;
        else if (mm % 5 == 0)
            tick = thickness / 4;
        else if (perMm >= 3)
            tick = thickness / 8;
        if (tick == 0) continue;
        if (horizontal)
            p.drawLine(pos, thickness - tick, pos, thickness);
        else
            p.drawLine(thickness - tick, pos, thickness, pos);
        if (mm % labelEvery == 0) {
            const QString label = QString::number(mm);
            if (horizontal)
                p.drawText(pos + 2, fontMetrics().ascent() + 1, label);
            else
                p.drawText(QRect(0, pos + 1, thickness - 2, fontMetrics().height()),
                           Qt::AlignRight | Qt::AlignTop, label);
        }
    }
}

} // namespace corvane

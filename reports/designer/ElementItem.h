#pragma once

#include "reports/ReportTemplate.h"

#include <QGraphicsItem>
#include <QRectF>
#include <QString>

namespace corvane::designer {

// An element on the designer's canvas as it prints, with a faint outline where it prints none
// and, when selected, a frame and a resize handle.
class ElementItem : public QGraphicsItem
{
public:
    ElementItem(const report::Element& element, const QRectF& rect,
                const report::ReportTemplate& report);
    // Shows the element selected or not; `handle` is the resize handle's size in millimetres.
    void setSelectedMark(bool selected, double handle);
    // Draws the element at another rectangle while it is being resized.
    void setPreviewRect(const QRectF& rect);
    QRectF boundingRect() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    void paintText(QPainter* p, const QRectF& rect, const QColor& ink, double pen);

    report::Element m_element;
    QRectF m_rect;
    QString m_reportFont;
    double m_reportSize;
    bool m_selected = false;
    double m_handle = 1.5;
};

} // namespace corvane::designer

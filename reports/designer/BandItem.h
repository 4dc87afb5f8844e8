#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QRectF>
#include <QString>

namespace corvane::designer {

// A band on the designer's canvas: its strip of the page, with its fill and its caption; the
// current band is tinted.
class BandItem : public QGraphicsItem
{
public:
    BandItem(const QRectF& rect, const QString& caption, const QColor& fill, bool current);
    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    QRectF m_rect;
    QString m_caption;
    QColor m_fill;
    bool m_current;
};

} // namespace corvane::designer

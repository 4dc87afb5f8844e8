#include "reports/designer/ElementItem.h"

#include "reports/designer/CanvasPainting.h"

#include <QDate>
#include <QFont>
#include <QLocale>
#include <QPainter>

namespace corvane::designer {

using namespace report;

ElementItem::ElementItem(const Element& element, const QRectF& rect, const ReportTemplate& report)
    : m_element(element), m_rect(rect), m_reportFont(report.font), m_reportSize(report.fontSize)
{
}

void ElementItem::setSelectedMark(bool selected, double handle)
{
    m_selected = selected;
    m_handle = handle;
    update();
}

void ElementItem::setPreviewRect(const QRectF& rect)
{
    prepareGeometryChange();
    m_rect = rect;
}

QRectF ElementItem::boundingRect() const
{
    return m_rect.normalized().adjusted(-1.5, -1.5, 1.5 + m_handle, 1.5 + m_handle);
}

void ElementItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    const Element& e = m_element;
    const QRectF rect = m_rect;
    const QColor ink = e.color.isValid() ? e.color : QColor(Qt::black);
    const double pen = e.penWidth > 0 ? e.penWidth : 0.2;
    p->setRenderHint(QPainter::Antialiasing);
    switch (e.kind) {
    case ElementKind::Line:
        p->setPen(QPen(ink, pen, Qt::SolidLine, Qt::FlatCap));
        p->drawLine(rect.topLeft(), rect.bottomRight());
        break;
    case ElementKind::Box:
        p->setPen(e.frame || !e.fill.isValid() ? QPen(ink, pen) : QPen(Qt::NoPen));
        p->setBrush(e.fill.isValid() ? QBrush(e.fill) : QBrush(Qt::NoBrush));
        p->drawRect(rect);
        p->setBrush(Qt::NoBrush);
        break;
    case ElementKind::Image: {
        p->fillRect(rect, QColor(235, 240, 245));
        QFont font(m_reportFont);
        font.setPointSizeF(7);
        p->setPen(QColor(90, 90, 90));
        drawTextMm(p, rect, font, Qt::AlignCenter | Qt::TextWordWrap,
                   (e.file ? QStringLiteral("Picture file\n") : QStringLiteral("Picture\n")) +
                       e.text,
                   false);
        if (e.frame) {
            p->setPen(QPen(ink, pen));
            p->drawRect(rect);
        }
        break;
    }
    default:
        paintText(p, rect, ink, pen);
        break;
    }
    // Elements that print no outline get a faint one on the canvas.
    if (!e.frame && e.kind != ElementKind::Line && e.kind != ElementKind::Box) {
        QPen dots(QColor(170, 170, 170), 0, Qt::DotLine);
        p->setPen(dots);
        p->setBrush(Qt::NoBrush);
        p->drawRect(rect);
    }
    if (m_selected) {
        QPen mark(SelectionColor, 0, Qt::DashLine);
        p->setPen(mark);
        p->setBrush(Qt::NoBrush);
        p->drawRect(rect.normalized().adjusted(-0.3, -0.3, 0.3, 0.3));
        p->setPen(Qt::NoPen);
        p->setBrush(SelectionColor);
        p->drawRect(
            QRectF(rect.right() - m_handle / 2, rect.bottom() - m_handle / 2, m_handle, m_handle));
    }
}

void ElementItem::paintText(QPainter* p, const QRectF& rect, const QColor& ink, double pen)
{
    const Element& e = m_element;
    QString text;
    QColor tint;
    switch (e.kind) {
    case ElementKind::Text:
        text = e.text;
        break;
    case ElementKind::Field:
        text = e.text;
        tint = QColor(225, 238, 255, 150);
        break;
    case ElementKind::Expression:
        text = e.text;
        tint = QColor(255, 245, 210, 150);
        break;
    case ElementKind::PageNumber:
        text = QStringLiteral("[Page]");
        break;
    case ElementKind::PageCount:
        text = QStringLiteral("[Pages]");
        break;
    case ElementKind::Date:
        text = e.text.isEmpty() ? QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)
                                : QDate::currentDate().toString(e.text);
        break;
    default:
        break;
    }
    if (e.fill.isValid()) p->fillRect(rect, e.fill);
    if (tint.isValid()) p->fillRect(rect, tint);
    if (e.frame) {
        p->setPen(QPen(ink, pen));
        p->setBrush(Qt::NoBrush);
        p->drawRect(rect);
    }
    if (text.isEmpty()) return;
    QFont font(e.font.isEmpty() ? m_reportFont : e.font);
    font.setPointSizeF(e.fontSize > 0 ? e.fontSize : m_reportSize);
    font.setBold(e.bold);
    font.setItalic(e.italic);
    p->setPen(ink);
    const double inset = (e.frame || e.fill.isValid()) ? 0.8 : 0;
    const QRectF inner = rect.adjusted(inset, 0, -inset, 0);
    const Qt::Alignment align = e.align == Align::Center  ? Qt::AlignHCenter
                                : e.align == Align::Right ? Qt::AlignRight
                                                          : Qt::AlignLeft;
    p->save();
    p->setClipRect(rect.adjusted(-0.2, -0.2, 0.2, 0.2));
    if (e.wrap || e.grow) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        drawTextMm(p, inner, font, int(align | Qt::AlignTop | Qt::TextWordWrap), text, false);
    } else {
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        drawTextMm(p, inner, font, int(align | Qt::AlignVCenter | Qt::TextSingleLine), text, true);
    }
    p->restore();
}

} // namespace corvane::designer

#include "reports/designer/ColorButton.h"

#include <QAction>
#include <QColorDialog>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace corvane {

ColorButton::ColorButton(const QString& noneText, QWidget* parent)
    : QToolButton(parent), m_noneText(noneText)
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* menu = new QMenu(this);
    QAction* choose = menu->addAction(QStringLiteral("Choose..."));
    QAction* none = menu->addAction(noneText);
    setMenu(menu);
    connect(none, &QAction::triggered, this, [this] {
        setColor({});
        emit colorChosen({});
    });
    connect(choose, &QAction::triggered, this, [this] {
        const QColor chosen =
            QColorDialog::getColor(m_color.isValid() ? m_color : Qt::black, this, accessibleName());
        if (!chosen.isValid()) return;
        setColor(chosen);
        emit colorChosen(chosen);
    });
    setColor({});
}

void ColorButton::setColor(const QColor& color)
{
    m_color = color;
    QPixmap swatch(14, 14);
    swatch.fill(color.isValid() ? color : QColor(Qt::transparent));
    {
        QPainter p(&swatch);
        p.setPen(Qt::gray);
        p.drawRect(0, 0, 13, 13);
        if (!color.isValid()) p.drawLine(0, 13, 13, 0);
    }
    setIcon(QIcon(swatch));
    setText(color.isValid() ? color.name() : m_noneText);
}

} // namespace corvane

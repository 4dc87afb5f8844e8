#pragma once

#include <QColor>
#include <QString>
#include <QToolButton>

namespace corvane {

// A colour chooser button: shows the colour, picks another, or none.
class ColorButton : public QToolButton
{
    Q_OBJECT
public:
    explicit ColorButton(const QString& noneText, QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

signals:
    void colorChosen(const QColor& color);

private:
    QColor m_color;
    QString m_noneText;
};

} // namespace corvane

#pragma once

#include <QWidget>

namespace corvane {

class DesignerCanvas;

// A ruler beside the canvas, in millimetres from the page's edge.
class DesignerRuler : public QWidget
{
    Q_OBJECT
public:
    DesignerRuler(Qt::Orientation orientation, DesignerCanvas* canvas, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    DesignerCanvas* m_canvas;
};

} // namespace corvane

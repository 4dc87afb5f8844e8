/*
 * Slides a label in from its parent's right edge to its home, Step pixels every Period
 * milliseconds, and signals once when it lands; disappear stops the slide, hides the label and
 * puts it back home.
 */
#include "about/AppearingLabel.h"

namespace corvane {

AppearingLabel::AppearingLabel(QWidget* parent) : QLabel(parent)
{
    m_timer.setInterval(Period);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &AppearingLabel::step);
    QLabel::hide();
}

void AppearingLabel::setHome(const QPoint& home)
{
    m_home = home;
    m_designed = size();
}

void AppearingLabel::appear()
{
    if (m_grows && m_designed.isValid()) {
        const int wanted = fontMetrics().horizontalAdvance(text()) + 4;
        resize(qMax(m_designed.width(), wanted), m_designed.height());
    }
    m_arrived = false;
    const int startX = parentWidget() ? parentWidget()->width() : m_home.x() + width();
    move(startX, m_home.y());
    show();
    m_timer.start();
}

void AppearingLabel::disappear()
{
    m_timer.stop();
    m_arrived = false;
    hide();
    move(m_home);
}

void AppearingLabel::step()
{
    // Example: in a 165-pixel-wide parent with home x 4, the label starts at 165 and lands after
    // 27 steps, the last one clamped from 3 to 4.
    const int x = qMax(m_home.x(), this->x() - Step);
    move(x, m_home.y());
    if (x == m_home.x()) {
        m_timer.stop();
        m_arrived = true;
        emit arrived();
    }
}

} // namespace corvane

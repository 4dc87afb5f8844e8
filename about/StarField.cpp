/*
 * Animates 120 stars on black. Each timer step moves every star nearer and replaces those that
 * come too close with new far stars. Each paint projects the stars outward from the centre, larger
 * and brighter as they near.
 */
#include "about/StarField.h"

#include <QPainter>

namespace corvane {

StarField::StarField(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StarField"));
    setAccessibleName(QStringLiteral("Starfield"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setInterval(Period);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StarField::step);
    m_stars.reserve(StarCount);
    for (int i = 0; i < StarCount; ++i) m_stars.append(newStar(true));
}

void StarField::start()
{
    m_timer.start();
}

void StarField::stop()
{
    m_timer.stop();
}

StarField::Star StarField::newStar(bool anywhere)
{
    // A small xorshift: the field needs variety, not quality.
    const auto next = [this] {
        m_seed ^= m_seed << 13;
        m_seed ^= m_seed >> 17;
        m_seed ^= m_seed << 5;
        return double(m_seed % 10000) / 10000.0;
    };
    Star s;
    s.x = next() * 2 - 1;
    s.y = next() * 2 - 1;
    s.z = anywhere ? 0.05 + next() * 0.95 : 1.0;
    return s;
}

void StarField::step()
{
    ++m_steps;
    for (Star& s : m_stars) {
        s.z -= 0.012;
        // At 0.012 per step, a star born at distance 1 is replaced after 82 steps, about 2.5
        // seconds at 30 ms per step.
        if (s.z <= 0.02) s = newStar(false);
    }
    update();
}

void StarField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    const double cx = width() / 2.0, cy = height() / 2.0;
    const double scale = qMax(width(), height()) / 2.0;
    p.setPen(Qt::NoPen);
    for (const Star& s : m_stars) {
        // Here z always exceeds 0.02, so the division is bounded. Example for the 269 by 218 About
        // window: a star with x 0.5 at z 0.25 lands at 134.5 + 2 × 67.25 = 269, past the right
        // edge, and is skipped.
        const double px = cx + s.x / s.z * scale * 0.5;
        const double py = cy + s.y / s.z * scale * 0.5;
        if (px < 0 || py < 0 || px >= width() || py >= height()) continue;
        const double nearness = 1.0 - s.z;                 // 0 far .. 1 near
        const int grey = 90 + int(165 * nearness);
        const double radius = 0.5 + 1.5 * nearness;
        p.setBrush(QColor(grey, grey, grey));
        p.drawEllipse(QPointF(px, py), radius, radius);
    }
}

} // namespace corvane

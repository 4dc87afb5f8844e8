#pragma once

#include <QList>
#include <QTimer>
#include <QWidget>

namespace corvane {

// An animated field of stars on black, flying out from the middle. It steps on a fixed period
// while active and stands still otherwise; every step and every paint runs on the UI thread.
class StarField : public QWidget
{
    Q_OBJECT
public:
    explicit StarField(QWidget* parent = nullptr);

    static constexpr int StarCount = 120;
    static constexpr int Period = 30; // milliseconds per step

    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }
    int steps() const { return m_steps; } // steps taken since construction

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Star
    {
        double x = 0, y = 0; // -1 .. 1 around the middle
        double z = 1;        // distance, 1 far .. 0 near
    };
    void step();
    Star newStar(bool anywhere);

    QList<Star> m_stars;
    QTimer m_timer;
    quint32 m_seed = 0x2545F491u;
    int m_steps = 0;
};

} // namespace corvane

#pragma once

#include <QLabel>
#include <QTimer>

namespace corvane {

// A label that is hidden until told to appear; then it slides in from the right edge of its
// parent to its place, stepping on a fixed period on the UI thread, and reports its arrival.
// Its place is where it was put (move / setGeometry) before appear().
class AppearingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit AppearingLabel(QWidget* parent = nullptr);

    static constexpr int Period = 15; // milliseconds per step
    static constexpr int Step = 6;    // pixels per step

    // Grow to the text when it is wider than the designed size (the designed size stays the
    // least size).
    void setGrowsWithText(bool grows) { m_grows = grows; }

    void setHome(const QPoint& home);
    QPoint home() const { return m_home; }

    void appear();    // starts the slide; restarts it when sliding or already arrived
    void disappear(); // hides the label and stops the slide
    bool isSliding() const { return m_timer.isActive(); }
    bool hasArrived() const { return m_arrived; }

signals:
    void arrived();

private:
    void step();

    QTimer m_timer;
    QPoint m_home;
    QSize m_designed;
    bool m_arrived = false;
    bool m_grows = false;
};

} // namespace corvane

#include "ui/Placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace corvane::ui {

void centreOnScreen(QWidget* window)
{
    QScreen* screen = window->parentWidget() ? window->parentWidget()->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

QRect desktopArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableVirtualGeometry() : QRect();
}

QRect fitFrameToArea(qint64 left, qint64 top, qint64 width, qint64 height, const QRect& area)
{
    // The largest window the window systems take (X11 sizes are 16-bit).
    constexpr qint64 Largest = 32767;
    if (area.isEmpty()) {
        return QRect(int(std::clamp(left, -Largest, Largest)),
                     int(std::clamp(top, -Largest, Largest)),
                     int(std::clamp<qint64>(width, 1, Largest)),
                     int(std::clamp<qint64>(height, 1, Largest)));
    }
    const qint64 w = std::clamp<qint64>(width, 1, area.width());
    const qint64 h = std::clamp<qint64>(height, 1, area.height());
    const bool cornerShown =
        left >= area.left() && left <= area.right() && top >= area.top() && top <= area.bottom();
    if (!cornerShown) {
        left = std::clamp<qint64>(left, area.left(), area.left() + area.width() - w);
        top = std::clamp<qint64>(top, area.top(), area.top() + area.height() - h);
    }
    return QRect(int(left), int(top), int(w), int(h));
}

} // namespace corvane::ui

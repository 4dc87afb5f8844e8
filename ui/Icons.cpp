#include "ui/Icons.h"

#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>

namespace corvane::ui {

namespace {

// The palette shared by all icons.
const QColor Ink(0x3a, 0x46, 0x55);        // outlines
const QColor Paper(0xff, 0xff, 0xff);      // sheets
const QColor PaperShade(0xe9, 0xed, 0xf2); // back sheets, folded corners
const QColor Rule(0x9f, 0xab, 0xb8);       // lines of text on a sheet
const QColor Green(0x2f, 0x9e, 0x44);
const QColor Blue(0x2b, 0x6c, 0xb0);
const QColor Red(0xc6, 0x28, 0x28);
const QColor Amber(0xf0, 0xa2, 0x1b);
const QColor Sky(0xcf, 0xe6, 0xf7);
const QColor Hill(0x4f, 0xa3, 0x67);
const QColor SteelLight(0xe4, 0xe8, 0xed);
const QColor Steel(0xa7, 0xb2, 0xbe);
const QColor SteelDark(0x5d, 0x6b, 0x7a);

QPen pen(const QColor& color, qreal width = 1.0)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet with a folded top-right corner and lines of text; `r` is in grid units, edges on
// half units so that 1-unit lines fall on whole pixels at 24 pixels.
void sheet(QPainter& p, const QRectF& r, const QColor& fill = Paper, int lines = 4)
{
    const qreal fold = 4;
    QPainterPath outline;
    outline.moveTo(r.left(), r.top());
    outline.lineTo(r.right() - fold, r.top());
    outline.lineTo(r.right(), r.top() + fold);
    outline.lineTo(r.right(), r.bottom());
    outline.lineTo(r.left(), r.bottom());
    outline.closeSubpath();
    p.setPen(pen(Ink));
    p.setBrush(fill);
    p.drawPath(outline);

    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(PaperShade);
    p.drawPath(corner);

    p.setPen(pen(Rule, 1.0));
    const qreal left = r.left() + 2.5;
    const qreal right = r.right() - 2.5;
    for (int i = 0; i < lines; ++i) {
        const qreal y = r.top() + 5.5 + i * 3;
        if (y > r.bottom() - 2) break;
        p.drawLine(QPointF(left, y), QPointF(i == 0 ? right - 3 : right, y));
    }
}

// A round badge in the lower right corner, ringed in white so that it stands off what lies
// beneath.
void badge(QPainter& p, const QColor& color, const QPointF& centre = QPointF(17.5, 17.5))
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 6.5, 6.5);
    p.setBrush(color);
    p.drawEllipse(centre, 5.5, 5.5);
}

// An end mill standing upright: shank, fluted body and a flat cutting end. `x` is its left edge,
// `top` and `bottom` its ends, `w` its width.
void endMill(QPainter& p, qreal x, qreal top, qreal bottom, qreal w, const QColor& outline = Ink)
{
    const qreal fluteTop = top + (bottom - top) * 0.45;
    QLinearGradient shine(QPointF(x, 0), QPointF(x + w, 0));
    shine.setColorAt(0, Steel);
    shine.setColorAt(0.4, SteelLight);
    shine.setColorAt(1, Steel);

    p.setPen(pen(outline));
    p.setBrush(shine);
    p.drawRect(QRectF(x, top, w, fluteTop - top));

    QPainterPath body;
    body.moveTo(x, fluteTop);
    body.lineTo(x + w, fluteTop);
    body.lineTo(x + w, bottom - 1);
    body.lineTo(x + w - 1, bottom);
    body.lineTo(x + 1, bottom);
    body.lineTo(x, bottom - 1);
    body.closeSubpath();
    p.setBrush(SteelDark);
    p.drawPath(body);

    // The helix: slanted light lines across the fluted body.
    p.save();
    p.setClipPath(body);
    p.setPen(pen(SteelLight, 1.0));
    for (qreal y = fluteTop + 1; y < bottom + w; y += 3)
        p.drawLine(QPointF(x - 0.5, y), QPointF(x + w + 0.5, y - w * 0.8));
    p.restore();
}

// A picture frame with sky and sun; the caller draws what stands in it.
void frame(QPainter& p, const QRectF& r)
{
    p.setPen(pen(Ink));
    p.setBrush(Paper);
    p.drawRoundedRect(r, 1.5, 1.5);
    const QRectF inner = r.adjusted(2, 2, -2, -2);
    p.setPen(Qt::NoPen);
    p.setBrush(Sky);
    p.drawRect(inner);
}

void landscape(QPainter& p, const QRectF& inner)
{
    p.save();
    p.setClipRect(inner);
    p.setPen(Qt::NoPen);
    p.setBrush(Amber);
    p.drawEllipse(QPointF(inner.right() - 3.5, inner.top() + 3.5), 2, 2);
    QPainterPath hills;
    hills.moveTo(inner.left(), inner.bottom());
    hills.lineTo(inner.left(), inner.bottom() - 2);
    hills.lineTo(inner.left() + inner.width() * 0.35, inner.top() + inner.height() * 0.35);
    hills.lineTo(inner.left() + inner.width() * 0.6, inner.bottom() - inner.height() * 0.35);
    hills.lineTo(inner.left() + inner.width() * 0.75, inner.bottom() - inner.height() * 0.55);
    hills.lineTo(inner.right(), inner.bottom() - 1);
    hills.lineTo(inner.right(), inner.bottom());
    hills.closeSubpath();
    p.setBrush(Hill);
    p.drawPath(hills);
    p.restore();
}

void drawAddList(QPainter& p)
{
    sheet(p, QRectF(3.5, 1.5, 14, 20));
    badge(p, Green);
    p.setPen(pen(Qt::white, 1.8));
    p.drawLine(QPointF(17.5, 14.5), QPointF(17.5, 20.5));
    p.drawLine(QPointF(14.5, 17.5), QPointF(20.5, 17.5));
}

void drawCopyList(QPainter& p)
{
    sheet(p, QRectF(8.5, 1.5, 13, 16), PaperShade, 0);
    sheet(p, QRectF(2.5, 6.5, 13, 16));
    // A blue rule marks the copy.
    p.setPen(pen(Blue, 1.5));
    p.drawLine(QPointF(5, 12), QPointF(10, 12));
}

void drawDeleteList(QPainter& p)
{
    sheet(p, QRectF(3.5, 1.5, 14, 20));
    badge(p, Red);
    p.setPen(pen(Qt::white, 1.8));
    p.drawLine(QPointF(15.3, 15.3), QPointF(19.7, 19.7));
    p.drawLine(QPointF(19.7, 15.3), QPointF(15.3, 19.7));
}

void drawPrintList(QPainter& p)
{
    // Paper going in.
    p.setPen(pen(Ink));
    p.setBrush(Paper);
    p.drawRect(QRectF(6.5, 2.5, 11, 7));
    // Body.
    QLinearGradient body(QPointF(0, 8), QPointF(0, 18));
    body.setColorAt(0, QColor(0x74, 0x82, 0x92));
    body.setColorAt(1, SteelDark);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Green);
    p.drawEllipse(QPointF(18.5, 11.5), 1, 1);
    // The printed tool list coming out.
    p.setPen(pen(Ink));
    p.setBrush(Paper);
    p.drawRect(QRectF(6.5, 14.5, 11, 7));
    p.setPen(pen(Rule));
    p.drawLine(QPointF(8.5, 17), QPointF(15.5, 17));
    p.drawLine(QPointF(8.5, 19.5), QPointF(13.5, 19.5));
}

void drawPreview(QPainter& p)
{
    sheet(p, QRectF(2.5, 1.5, 14, 20));
    const QPointF centre(14.5, 14.5);
    p.setPen(pen(Ink, 2.4));
    p.drawLine(QPointF(18, 18), QPointF(21.5, 21.5));
    p.setPen(pen(Ink, 1.5));
    p.setBrush(QColor(0xdc, 0xec, 0xfa, 230));
    p.drawEllipse(centre, 4.5, 4.5);
    p.setPen(pen(Qt::white, 1.2));
    p.drawArc(QRectF(centre.x() - 2.8, centre.y() - 2.8, 5.6, 5.6), 100 * 16, 70 * 16);
}

void drawPictures(QPainter& p)
{
    // A second picture behind the first.
    p.setPen(pen(Ink));
    p.setBrush(PaperShade);
    p.drawRoundedRect(QRectF(6.5, 2.5, 15, 12), 1.5, 1.5);
    const QRectF front(2.5, 7.5, 16, 14);
    frame(p, front);
    landscape(p, front.adjusted(2, 2, -2, -2));
}

void drawCalculate(QPainter& p)
{
    p.setPen(pen(Ink));
    QLinearGradient body(QPointF(0, 2), QPointF(0, 22));
    body.setColorAt(0, QColor(0x74, 0x82, 0x92));
    body.setColorAt(1, SteelDark);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(4.5, 1.5, 15, 21), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xdf, 0xf3, 0xe4));
    p.drawRect(QRectF(6.5, 3.5, 11, 4));
    p.setPen(pen(Green, 1.0));
    p.drawLine(QPointF(11.5, 5.5), QPointF(15.5, 5.5));
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const bool equals = row == 2 && col == 2;
            p.setBrush(equals ? Amber : Paper);
            p.drawRoundedRect(QRectF(6.5 + col * 4, 9.5 + row * 4, 3, 3), 0.6, 0.6);
        }
}

void drawCopyTool(QPainter& p)
{
    endMill(p, 11.5, 1.5, 17.5, 6, Rule);
    endMill(p, 5.5, 5.5, 22.5, 6);
}

void drawPasteTool(QPainter& p)
{
    // Clipboard.
    p.setPen(pen(Ink));
    p.setBrush(QColor(0xd9, 0xb3, 0x82));
    p.drawRoundedRect(QRectF(3.5, 3.5, 17, 19), 1.5, 1.5);
    p.setBrush(Paper);
    p.drawRect(QRectF(5.5, 6.5, 13, 14));
    p.setBrush(SteelDark);
    p.drawRoundedRect(QRectF(8.5, 1.5, 7, 4), 1, 1);
    endMill(p, 9.5, 8, 19, 5);
}

void drawCutTool(QPainter& p)
{
    endMill(p, 3.5, 1.5, 15.5, 5, Rule);
    // Scissors, blades crossing over the lower right.
    p.setPen(pen(Ink, 1.6));
    p.drawLine(QPointF(10, 5), QPointF(17.2, 15.5));
    p.drawLine(QPointF(21, 5), QPointF(13.8, 15.5));
    p.setPen(pen(Red, 1.6));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(13, 19), 2.6, 2.6);
    p.drawEllipse(QPointF(18, 19), 2.6, 2.6);
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawEllipse(QPointF(15.5, 12.4), 0.9, 0.9);
}

void drawToolPicture(QPainter& p)
{
    const QRectF outer(1.5, 3.5, 21, 17);
    frame(p, outer);
    const QRectF inner = outer.adjusted(2, 2, -2, -2);
    p.save();
    p.setClipRect(inner);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb9, 0xd7, 0xee));
    p.drawRect(QRectF(inner.left(), inner.bottom() - 3, inner.width(), 3));
    p.restore();
    endMill(p, 9.5, 5.5, 18.5, 5);
}

void drawToolLibrary(QPainter& p)
{
    // Three tools standing in a rack.
    endMill(p, 3.5, 5.5, 17, 4);
    endMill(p, 9.5, 2.5, 17, 5);
    // A drill: pointed end.
    p.setPen(pen(Ink));
    QLinearGradient shine(QPointF(16.5, 0), QPointF(20.5, 0));
    shine.setColorAt(0, Steel);
    shine.setColorAt(0.4, SteelLight);
    shine.setColorAt(1, Steel);
    p.setBrush(shine);
    QPainterPath drill;
    drill.moveTo(16.5, 17);
    drill.lineTo(16.5, 6.5);
    drill.lineTo(18.5, 4);
    drill.lineTo(20.5, 6.5);
    drill.lineTo(20.5, 17);
    drill.closeSubpath();
    p.drawPath(drill);
    p.setPen(pen(Blue, 1.0));
    p.drawLine(QPointF(16.8, 10), QPointF(20.2, 8.2));
    p.drawLine(QPointF(16.8, 13), QPointF(20.2, 11.2));
    // Rack.
    p.setPen(pen(Ink));
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(1.5, 15.5, 21, 6), 1.5, 1.5);
    p.setPen(pen(QColor(0x8f, 0xb6, 0xde)));
    p.drawLine(QPointF(4, 18.5), QPointF(20, 18.5));
}

// Small hand-drawn digits 1, 2 and 3 in a 3 by 5 unit box at (x, y).
void digit(QPainter& p, int n, qreal x, qreal y)
{
    QPainterPath path;
    if (n == 1) {
        path.moveTo(x + 0.6, y + 1.2);
        path.lineTo(x + 2, y);
        path.lineTo(x + 2, y + 5);
    } else if (n == 2) {
        path.moveTo(x, y + 1.2);
        path.cubicTo(x + 0.3, y - 0.4, x + 3.2, y - 0.4, x + 3, y + 1.5);
        path.cubicTo(x + 2.9, y + 2.6, x + 0.6, y + 3.8, x, y + 5);
        path.lineTo(x + 3.2, y + 5);
    } else {
        path.moveTo(x, y + 0.6);
        path.cubicTo(x + 1, y - 0.5, x + 3.4, y + 0.2, x + 2.8, y + 1.6);
        path.cubicTo(x + 2.5, y + 2.3, x + 1.6, y + 2.4, x + 1.2, y + 2.4);
        path.cubicTo(x + 3.6, y + 2.4, x + 3.6, y + 5.4, x + 1.2, y + 5);
        path.lineTo(x, y + 4.6);
    }
    p.drawPath(path);
}

void drawRenumber(QPainter& p)
{
    p.setPen(pen(Ink));
    p.setBrush(Paper);
    p.drawRoundedRect(QRectF(1.5, 1.5, 15, 21), 1.5, 1.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(Blue, 1.2));
    for (int i = 0; i < 3; ++i)
        digit(p, i + 1, 3.6, 4 + i * 6);
    p.setPen(pen(Rule));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(8.5, 6.5 + i * 6), QPointF(13.5, 6.5 + i * 6));
    // Arrow down: the order from top to bottom.
    p.setPen(pen(Green, 1.8));
    p.drawLine(QPointF(20, 3.5), QPointF(20, 20));
    p.drawLine(QPointF(17.5, 17.5), QPointF(20, 20.5));
    p.drawLine(QPointF(22.5, 17.5), QPointF(20, 20.5));
}

void drawApp(QPainter& p)
{
    QLinearGradient tile(QPointF(0, 1), QPointF(0, 23));
    tile.setColorAt(0, QColor(0xd9, 0x3b, 0x3b));
    tile.setColorAt(1, QColor(0xa3, 0x1a, 0x1a));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 4.5, 4.5);
    // Tool-list lines on the right, an end mill on the left.
    p.setPen(pen(QColor(255, 255, 255, 235), 1.6));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(12.5, 6.5 + i * 3.7), QPointF(i == 0 ? 17.5 : 19.5, 6.5 + i * 3.7));
    endMill(p, 5, 3.5, 20.5, 4.6, QColor(0x6e, 0x10, 0x10));
}

// A red cross in a round badge: closes a window.
void drawClose(QPainter& p)
{
    p.setPen(pen(QColor(0x8e, 0x1b, 0x1b)));
    p.setBrush(Red);
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.setPen(pen(Qt::white, 2.2));
    p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
    p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
}

// An open folder: chooses a file or a folder.
void drawOpenFolder(QPainter& p)
{
    p.setPen(pen(Ink));
    p.setBrush(QColor(0xe0, 0x8e, 0x0b));
    QPainterPath back;
    back.moveTo(2.5, 19.5);
    back.lineTo(2.5, 5.5);
    back.lineTo(8.5, 5.5);
    back.lineTo(10.5, 7.5);
    back.lineTo(18.5, 7.5);
    back.lineTo(18.5, 19.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(Paper);
    p.drawRect(QRectF(5.5, 9.5, 11, 6));
    p.setBrush(Amber);
    QPainterPath front;
    front.moveTo(2.5, 19.5);
    front.lineTo(6.5, 11.5);
    front.lineTo(22.5, 11.5);
    front.lineTo(18.5, 19.5);
    front.closeSubpath();
    p.drawPath(front);
}

// A green check mark: confirms.
void drawOk(QPainter& p)
{
    p.setPen(pen(Green, 3.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(4.5, 12.5);
    tick.lineTo(9.5, 17.5);
    tick.lineTo(19.5, 6.5);
    p.drawPath(tick);
}

void arrow(QPainter& p, bool left)
{
    QPainterPath path;
    const qreal tip = left ? 3.5 : 20.5;
    const qreal base = left ? 11.5 : 12.5;
    const qreal tail = left ? 20.5 : 3.5;
    path.moveTo(tip, 12);
    path.lineTo(base, 4);
    path.lineTo(base, 8.5);
    path.lineTo(tail, 8.5);
    path.lineTo(tail, 15.5);
    path.lineTo(base, 15.5);
    path.lineTo(base, 20);
    path.closeSubpath();
    p.setPen(pen(QColor(0x1d, 0x4f, 0x85)));
    p.setBrush(Blue);
    p.drawPath(path);
}

void drawPrevious(QPainter& p)
{
    arrow(p, true);
}

void drawNext(QPainter& p)
{
    arrow(p, false);
}

using DrawFunction = void (*)(QPainter&);

struct Entry
{
    const char* name;
    DrawFunction draw;
};

const Entry Entries[] = {
    {"add-list", drawAddList},         {"copy-list", drawCopyList},
    {"delete-list", drawDeleteList},   {"print-list", drawPrintList},
    {"preview", drawPreview},          {"pictures", drawPictures},
    {"calculate", drawCalculate},      {"copy-tool", drawCopyTool},
    {"paste-tool", drawPasteTool},     {"cut-tool", drawCutTool},
    {"tool-picture", drawToolPicture}, {"tool-library", drawToolLibrary},
    {"renumber", drawRenumber},        {"app", drawApp},
    {"close", drawClose},              {"open-folder", drawOpenFolder},
    {"ok", drawOk},                    {"previous", drawPrevious},
    {"next", drawNext},
};

// Paints one icon at exactly the size asked for; disabled icons are grey and faded.
class PaintedIconEngine : public QIconEngine
{
public:
    PaintedIconEngine(const QString& name, DrawFunction draw) : m_name(name), m_draw(draw) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * dpr, mode, state);
        pm.setDevicePixelRatio(dpr);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        if (size.isEmpty()) return QPixmap();
        const QString key = QStringLiteral("corvane-icon:%1:%2x%3:%4")
                                .arg(m_name)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(mode == QIcon::Disabled ? 1 : 0);
        QPixmap cached;
        if (QPixmapCache::find(key, &cached)) return cached;

        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            const qreal side = qMin(size.width(), size.height());
            p.translate((size.width() - side) / 2.0, (size.height() - side) / 2.0);
            p.scale(side / 24.0, side / 24.0);
            m_draw(p);
        }
        if (mode == QIcon::Disabled) image = faded(image);
        QPixmap result = QPixmap::fromImage(image);
        QPixmapCache::insert(key, result);
        return result;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(24, 24),   QSize(32, 32),  QSize(48, 48),
                QSize(64, 64), QSize(128, 128), QSize(256, 256)};
    }

    QIconEngine* clone() const override { return new PaintedIconEngine(m_name, m_draw); }
    QString key() const override { return QStringLiteral("CorvanePaintedIcon"); }
    QString iconName() override { return m_name; }

private:
    static QImage faded(const QImage& source)
    {
        QImage image = source.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grey = qGray(line[x]);
                const int light = grey + (255 - grey) / 3;
                line[x] = qRgba(light, light, light, qAlpha(line[x]) * 45 / 100);
            }
        }
        return image;
    }

    QString m_name;
    DrawFunction m_draw;
};

} // namespace

QIcon icon(const QString& name)
{
    for (const Entry& entry : Entries)
        if (name == QLatin1String(entry.name))
            return QIcon(new PaintedIconEngine(name, entry.draw));
    return QIcon();
}

QStringList iconNames()
{
    QStringList names;
    for (const Entry& entry : Entries)
        names.append(QString::fromLatin1(entry.name));
    return names;
}

} // namespace corvane::ui

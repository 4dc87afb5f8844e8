/*
 * A modal designer for report templates: a graphics-view canvas draws the document's bands and
 * elements in millimetres of the page, two rulers follow its scroll and zoom, a field list lets
 * "dataset.field" names be dragged onto bands, and a property panel edits whatever is selected.
 * Every user gesture, on the canvas or in the panel, becomes a change of the ReportDocument; the
 * document's changed signal makes the canvas rebuild its whole scene and the dialog refill the
 * panel and its actions. The canvas owns the selection (a list of ElementRefs whose first entry
 * leads moves, alignment and the panel) and the current band. A rebuild drops any ref the document
 * no longer holds. While updatePanel writes values into the controls, m_updating stops their
 * change signals from turning back into edits.
 */
#include "reports/ReportDesigner.h"

#include "data/Dataset.h"
#include "reports/ReportExpression.h"
#include "reports/ReportRenderer.h"
#include "reports/preview/ReportPreview.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGraphicsItem>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

using namespace report;

namespace designer {

namespace {

// One highlight colour for selected frames, resize handles, the current band's caption and edge,
// the rubber band and the band-resize guide, so all of them match.
const QColor SelectionColor(0, 102, 204);

// Text drawn as the renderer draws it: the font's points at the device's resolution, the
// rectangle in millimetres of the page.
void drawTextMm(QPainter* p, const QRectF& rect, const QFont& font, int flags,
                const QString& text, bool elide)
{
    // k is device dots per millimetre; at 96 dpi it is 96 / 25.4, about 3.78. After the scale, one
    // painter unit is 1/k mm, so a font's point size comes out at the same share of a millimetre
    // as on paper and still grows with the view's zoom.
    const double dpi = p->device()->logicalDpiY();
    const double k = dpi / 25.4;
    p->save();
    p->scale(1 / k, 1 / k);
    // The millimetre rectangle is multiplied back by k so that, under the 1/k scale, it covers the
    // same stretch of the page.
    const QRectF r(rect.x() * k, rect.y() * k, rect.width() * k, rect.height() * k);
    p->setFont(font);
    QString shown = text;
    // Eliding is measured with the device's metrics and the scaled width, the same units drawText
    // uses, so the "..." lands at the real right edge.
    if (elide)
        shown = QFontMetricsF(font, p->device()).elidedText(text, Qt::ElideRight, r.width());
    p->drawText(r, flags, shown);
    // Undoes the 1/k scale, so whatever the caller draws next is again in millimetres.
    p->restore();
}

} // namespace

// A band: its strip of the page, its caption and its lower edge.
class BandItem : public QGraphicsItem
{
public:
    // A band's strip of the page in scene millimetres, its caption, its fill (invalid when it has
    // none) and whether it is the canvas's current band, which gets a tint and a coloured caption.
    BandItem(const QRectF& rect, const QString& caption, const QColor& fill, bool current)
        : m_rect(rect), m_caption(caption), m_fill(fill), m_current(current)
    {
        // Z -2 keeps the band under its lower edge line (-1) and under the element items (default
        // 0), so its fill never hides what is placed on it.
        setZValue(-2);
    }
    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        // An invalid fill paints nothing, so the white sheet drawn by the background shows
        // through.
        if (m_fill.isValid()) p->fillRect(m_rect, m_fill);
        // An alpha of 14 only tints the current band, so its own fill colour can still be judged
        // beneath it.
        if (m_current) p->fillRect(m_rect, QColor(0, 102, 204, 14));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(6.5);
        // The caption box is 59 mm wide, ends 1 mm inside the strip's right edge and is at most 4
        // mm tall; a 2.5 mm band gets a 2.5 mm box so the caption does not spill into the band
        // below.
        const QRectF label(m_rect.right() - 60, m_rect.top(), 59, std::min(4.0, m_rect.height()));
        p->setPen(m_current ? SelectionColor : QColor(140, 140, 140));
        // Elided rather than wrapped: a long caption gets cut short at its left instead of running
        // over the elements on the band.
        drawTextMm(p, label, font, Qt::AlignRight | Qt::AlignTop, m_caption, true);
    }

private:
    // Scene rectangle of the strip; it is also the bounding rectangle, so the caption must stay
    // inside it.
    QRectF m_rect;
    QString m_caption;
    QColor m_fill;
    bool m_current;
};

// An element as it prints, with a faint outline where it prints none and, when selected, a
// frame and a resize handle.
class ElementItem : public QGraphicsItem
{
public:
    // Holds a copy of the element as it was when the scene was rebuilt, plus the report's font
    // family and size that stand in for an element's empty font and zero size. Later edits reach
    // the canvas only through a rebuild.
    ElementItem(const Element& element, const QRectF& rect, const ReportTemplate& report)
        : m_element(element), m_rect(rect), m_reportFont(report.font),
          m_reportSize(report.fontSize)
    {
    }
    // handle is the side of the resize square in scene millimetres; the canvas passes a fixed
    // number of screen pixels divided by pixels per millimetre, so the square keeps its size on
    // screen at every zoom.
    void setSelectedMark(bool selected, double handle)
    {
        m_selected = selected;
        m_handle = handle;
        update();
    }
    // Used while dragging the resize handle to show the new size before the document is changed.
    // prepareGeometryChange must come before the new rectangle, or the scene keeps the old bounds
    // and leaves stale pixels behind.
    void setPreviewRect(const QRectF& rect)
    {
        prepareGeometryChange();
        m_rect = rect;
    }
    // Normalized because a line's width or height can be negative. The margin of 1.5 mm covers the
    // pen and the dashed frame, and the handle size is added at the right and bottom because the
    // handle square sits on the bottom-right corner and sticks out past it.
    QRectF boundingRect() const override
    {
        return m_rect.normalized().adjusted(-1.5, -1.5, 1.5 + m_handle, 1.5 + m_handle);
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const Element& e = m_element;
        const QRectF rect = m_rect;
        // An invalid colour prints black, and a pen width of zero or less prints 0.2 mm, the thin
        // pen the panel calls "(thin, 0.2 mm)".
        const QColor ink = e.color.isValid() ? e.color : QColor(Qt::black);
        const double pen = e.penWidth > 0 ? e.penWidth : 0.2;
        p->setRenderHint(QPainter::Antialiasing);
        switch (e.kind) {
        // A line runs from the rectangle's top left to its bottom right, so a height of 0 draws it
        // level and negative sizes reverse its direction; the flat cap ends it exactly at those
        // points.
        case ElementKind::Line:
            p->setPen(QPen(ink, pen, Qt::SolidLine, Qt::FlatCap));
            p->drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case ElementKind::Box:
            // A box with neither frame nor fill would be invisible, so it keeps its outline unless
            // a fill alone shows it.
            p->setPen(e.frame || !e.fill.isValid() ? QPen(ink, pen) : QPen(Qt::NoPen));
            p->setBrush(e.fill.isValid() ? QBrush(e.fill) : QBrush(Qt::NoBrush));
            p->drawRect(rect);
            p->setBrush(Qt::NoBrush);
            break;
        // Pictures are not loaded on the canvas: a grey placeholder shows whether the picture
        // comes from a file or from a field, followed by the file name or field in the element's
        // text.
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
        // Text, fields, expressions, page number, page count and dates are all painted by
        // paintText.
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
        // The selected mark: a dashed frame 0.3 mm outside the element and a filled square of
        // m_handle mm centred on the bottom-right corner, where onHandle looks for a press.
        if (m_selected) {
            QPen mark(SelectionColor, 0, Qt::DashLine);
            p->setPen(mark);
            p->setBrush(Qt::NoBrush);
            p->drawRect(rect.normalized().adjusted(-0.3, -0.3, 0.3, 0.3));
            p->setPen(Qt::NoPen);
            p->setBrush(SelectionColor);
            p->drawRect(QRectF(rect.right() - m_handle / 2, rect.bottom() - m_handle / 2,
                               m_handle, m_handle));
        }
    }

private:
    // Picks what the element shows on the canvas, paints fill, tint and frame, then the text in
    // its font, clipped to the element as it would print.
    void paintText(QPainter* p, const QRectF& rect, const QColor& ink, double pen)
    {
        const Element& e = m_element;
        QString text;
        QColor tint;
        switch (e.kind) {
        case ElementKind::Text: text = e.text; break;
        case ElementKind::Field:
            text = e.text;
            // Fields and expressions get pale translucent tints, blue and yellow, so they can be
            // told from fixed text; with a fill, the tint is laid over it.
            tint = QColor(225, 238, 255, 150);
            break;
        case ElementKind::Expression:
            text = e.text;
            tint = QColor(255, 245, 210, 150);
            break;
        // Page number and count have no value at design time, so placeholders stand in for them.
        case ElementKind::PageNumber: text = QStringLiteral("[Page]"); break;
        case ElementKind::PageCount: text = QStringLiteral("[Pages]"); break;
        // An empty text shows today's date in the locale's short form; otherwise the text is a
        // QDate format string, so "dd.MM.yyyy" shows the day and month with two digits each and
        // the year with four.
        case ElementKind::Date:
            text = e.text.isEmpty()
                       ? QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)
                       : QDate::currentDate().toString(e.text);
            break;
        default: break;
        }
        if (e.fill.isValid()) p->fillRect(rect, e.fill);
        if (tint.isValid()) p->fillRect(rect, tint);
        if (e.frame) {
            p->setPen(QPen(ink, pen));
            p->setBrush(Qt::NoBrush);
            p->drawRect(rect);
        }
        // With nothing to write, the fill, tint and frame painted above are all that shows.
        if (text.isEmpty()) return;
        // An empty font falls back to the report font and a size of zero or less to the report
        // size; zero is the "(report size)" value of the panel's size box.
        QFont font(e.font.isEmpty() ? m_reportFont : e.font);
        font.setPointSizeF(e.fontSize > 0 ? e.fontSize : m_reportSize);
        font.setBold(e.bold);
        font.setItalic(e.italic);
        p->setPen(ink);
        // Framed or filled text keeps 0.8 mm from the left and right edges so it does not touch
        // the frame; bare text uses the full width.
        const double inset = (e.frame || e.fill.isValid()) ? 0.8 : 0;
        const QRectF inner = rect.adjusted(inset, 0, -inset, 0);
        // Any alignment other than centre or right is drawn left-aligned.
        const Qt::Alignment align = e.align == Align::Center  ? Qt::AlignHCenter
                                    : e.align == Align::Right ? Qt::AlignRight
                                                              : Qt::AlignLeft;
        p->save();
        // Text is cut at the element's edges as it would be on paper; the 0.2 mm of slack keeps
        // glyph edges that touch the border from being shaved off.
        p->setClipRect(rect.adjusted(-0.2, -0.2, 0.2, 0.2));
        if (e.wrap) {
            // Wrapped text keeps its line breaks, with Windows-style CRLF pairs turned into single
            // breaks so they are not drawn twice.
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            drawTextMm(p, inner, font, int(align | Qt::AlignTop | Qt::TextWordWrap), text, false);
        } else {
            // Single-line text turns every line break into a space and is centred vertically and
            // elided, so one row of the element shows as much of it as fits.
            text.replace(QLatin1String("\r\n"), QLatin1String(" "));
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            drawTextMm(p, inner, font, int(align | Qt::AlignVCenter | Qt::TextSingleLine), text,
                       true);
        }
        p->restore();
    }

    // A copy, so the item can paint without asking the document, even while the document is
    // between changes.
    Element m_element;
    QRectF m_rect;
    QString m_reportFont;
    double m_reportSize;
    // The selection frame and handle are drawn only while this is true; updateSelectionMarks sets
    // it on every item.
    bool m_selected = false;
    // In scene millimetres; replaced by updateSelectionMarks with the zoom-dependent size.
    double m_handle = 1.5;
};

} // namespace designer

using designer::BandItem;
using designer::ElementItem;

// ---- canvas ----

DesignerCanvas::DesignerCanvas(ReportDocument* document, QWidget* parent)
    : QGraphicsView(parent), m_document(document), m_scene(new QGraphicsScene(this))
{
    // Object and accessible names let tests and screen readers find the page; the viewport gets
    // the same name because it is the widget that receives the mouse and keyboard.
    setObjectName(QStringLiteral("DesignerCanvas"));
    setAccessibleName(QStringLiteral("Report page"));
    viewport()->setAccessibleName(QStringLiteral("Report page"));
    setScene(m_scene);
    // Field drags from the field list are accepted on the view and on its viewport, which is where
    // the drag events are delivered.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Mouse tracking delivers moves without a pressed button, which updateHoverCursor needs to
    // show the resize, band-edge and move cursors.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundBrush(QColor(128, 128, 128));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Zooming keeps the point under the mouse in place instead of the view's centre.
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setRenderHint(QPainter::Antialiasing);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    // Every document change, including undo and redo, rebuilds the scene from scratch; the items
    // never patch themselves.
    connect(m_document, &ReportDocument::changed, this, &DesignerCanvas::rebuild);
    // The transform must exist before the first rebuild, which computes handle sizes from
    // pixelsPerMm.
    setZoom(1.0);
    rebuild();
}

// Screen pixels per page millimetre at the current zoom: 96 dpi at zoom 1 gives about 3.78, at
// zoom 2 about 7.56. Sizes that must stay the same on screen (handles, hit slack, grid spacing)
// divide a pixel count by this.
double DesignerCanvas::pixelsPerMm() const
{
    return logicalDpiX() / 25.4 * m_zoom;
}

void DesignerCanvas::setZoom(double zoom)
{
    // Zoom stays between a quarter and four times; the View menu multiplies or divides by 1.25, so
    // from 1 it reaches 4 after seven steps (1.25 to the 7th is about 4.77, clamped).
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    // Horizontal and vertical dpi are used separately, so a millimetre stays square even on a
    // screen whose dots are not.
    const double k = logicalDpiX() / 25.4 * m_zoom;
    const double ky = logicalDpiY() / 25.4 * m_zoom;
    setTransform(QTransform::fromScale(k, ky));
    // The handle size depends on the zoom, so each item's mark is recomputed.
    updateSelectionMarks();
    // The rulers repaint on viewChanged to follow the new scale.
    emit viewChanged();
}

void DesignerCanvas::scrollContentsBy(int dx, int dy)
{
    // Scrolling also shifts the rulers' numbers, so they are told through viewChanged.
    QGraphicsView::scrollContentsBy(dx, dy);
    emit viewChanged();
}

void DesignerCanvas::focusInEvent(QFocusEvent* event)
{
    QGraphicsView::focusInEvent(event);
    viewport()->update();
}

// Tab walks through the elements in the order they print, then on to the next control, so that
// the page can be worked with the keyboard alone without trapping it.
bool DesignerCanvas::focusNextPrevChild(bool next)
{
    // Only while the canvas has focus and there are elements does Tab cycle through them. With no
    // selection, the start is -1 going forward or one past the end going back, so the first step
    // lands on the first or the last element.
    if (hasFocus() && !m_itemRefs.isEmpty()) {
        qsizetype at = m_selection.isEmpty() ? (next ? -1 : m_itemRefs.size())
                                             : m_itemRefs.indexOf(m_selection.first());
        // E.g. three elements with the second selected: Tab gives index 2, the third; another Tab
        // gives 3, out of range, so the selection is cleared and focus moves on to the next
        // control.
        at += next ? 1 : -1;
        if (at >= 0 && at < m_itemRefs.size()) {
            // Returning true keeps focus on the canvas while the step stays inside the element
            // list; canvasRect gives page millimetres, and the 20-pixel margins scroll a little
            // past the element.
            setSelection({m_itemRefs[at]});
            ensureVisible(m_document->canvasRect(m_itemRefs[at]).normalized(), 20, 20);
            return true;
        }
        setSelection({});
    }
    return QGraphicsView::focusNextPrevChild(next);
}

// Throws away every item and builds the page again from the document. It is called for each
// document change and whenever the current band changes, since the band highlight and edge colour
// are fixed when the items are made.
void DesignerCanvas::rebuild()
{
    // scene->clear deletes the rubber band and the guide line, so their pointers are cleared first
    // and never dangle.
    m_rubber = nullptr;
    m_guide = nullptr;
    m_scene->clear();
    m_items.clear();
    m_itemRefs.clear();
    const ReportTemplate& r = m_document->report();
    const QSizeF page = m_document->pageSize();
    // The scene grows past the paper when the bands are taller than the page: e.g. 297 mm paper,
    // 10 mm margins and 300 mm of bands give 320 mm of height; 10 mm of gray are kept left and
    // right and 8 mm above and below.
    const double used = r.marginTop + m_document->bandsHeight() + r.marginBottom;
    const double height = std::max(page.height(), used);
    m_scene->setSceneRect(-10, -8, page.width() + 20, height + 16);

    // After a change such as an undo, the current band and the selected elements are kept only if
    // the document still holds them.
    if (!m_document->isValid(m_band)) m_band = {};
    QList<ElementRef> kept;
    for (const ElementRef& ref : m_selection)
        if (m_document->isValid(ref)) kept.append(ref);
    // The lost-selection signal is held back until the new items and their marks exist, so
    // listeners read a selection that matches the scene.
    const bool selectionLost = kept.size() != m_selection.size();
    m_selection = kept;

    // Bands are stacked from the top margin in the document's print order: with a 10 mm margin and
    // bands of 20 and 30 mm, the strips start at 10 and 30 mm and their lower edges lie at 30 and
    // 60 mm.
    double top = r.marginTop;
    for (const BandRef& b : m_document->bandsInOrder()) {
        const Band& band = m_document->band(b);
        auto* item = new BandItem(QRectF(r.marginLeft, top, m_document->printableWidth(),
                                         band.height),
                                  m_document->caption(b), band.fill, b == m_band);
        m_scene->addItem(item);
        top += band.height;
        // The lower edge, which drags the band's height, over the fills of both bands.
        QPen edge(b == m_band ? designer::SelectionColor : QColor(150, 150, 150), 0, Qt::DashLine);
        QGraphicsLineItem* line = m_scene->addLine(
            QLineF(r.marginLeft - 6, top, r.marginLeft + m_document->printableWidth() + 6, top),
            edge);
        line->setZValue(-1);
    }
    // Elements are added band by band in print order; an element's position in m_itemRefs is its
    // key in m_items, and that order is both the Tab order and, walked backwards, the hit-test
    // order.
    for (const BandRef& b : m_document->bandsInOrder()) {
        for (const ElementRef& ref : m_document->elementsOf(b)) {
            auto* item =
                new ElementItem(m_document->element(ref), m_document->canvasRect(ref), r);
            m_scene->addItem(item);
            m_items.insert(int(m_itemRefs.size()), item);
            m_itemRefs.append(ref);
        }
    }
    // A report without bands would show a blank sheet; the hint says where to begin.
    if (m_document->bandsInOrder().isEmpty()) {
        auto* hint = m_scene->addSimpleText(
            QStringLiteral("An empty report: add bands from the Band menu."));
        QFont font;
        font.setPointSizeF(4);
        hint->setFont(font);
        hint->setBrush(QColor(120, 120, 120));
        hint->setPos(r.marginLeft, r.marginTop);
    }
    updateSelectionMarks();
    emit viewChanged();
    if (selectionLost) emit selectionChanged();
}

// The handle is 7 screen pixels at any zoom: at 3.78 px/mm that is about 1.85 mm of page. Each
// item learns whether its ref is in the selection; m_items has an entry for every index because
// rebuild fills both lists together.
void DesignerCanvas::updateSelectionMarks()
{
    const double handle = 7 / pixelsPerMm();
    for (int i = 0; i < m_itemRefs.size(); ++i)
        m_items.value(i)->setSelectedMark(m_selection.contains(m_itemRefs[i]), handle);
}

// Replaces the selection, dropping refs the document does not hold and repeated refs while keeping
// the given order, since the first entry leads moves, alignment and the property panel.
void DesignerCanvas::setSelection(const QList<ElementRef>& selection)
{
    QList<ElementRef> valid;
    for (const ElementRef& ref : selection)
        if (m_document->isValid(ref) && !valid.contains(ref)) valid.append(ref);
    m_selection = valid;
    // Screen readers hear what is chosen.
    QString description;
    if (!valid.isEmpty()) {
        const Element& e = m_document->element(valid.first());
        // The description reads like "Field AMOUNT in Detail, left 12 mm, top 2 mm, and 2 more"
        // and is set on the view so screen readers announce the choice.
        description = QStringLiteral("%1 %2 in %3, left %4 mm, top %5 mm")
                          .arg(elementKindName(e.kind), e.text, m_document->caption(valid.first().band))
                          .arg(e.x)
                          .arg(e.y);
        if (valid.size() > 1) description += QStringLiteral(", and %1 more").arg(valid.size() - 1);
    }
    setAccessibleDescription(description);
    // The current band follows the first selected element; the rebuild moves the band highlight,
    // and currentBandChanged lets the panel show that band.
    if (!valid.isEmpty() && valid.first().band != m_band) {
        m_band = valid.first().band;
        rebuild();
        emit currentBandChanged();
    }
    // Marks and selectionChanged follow on every call, even when the selection is unchanged, so
    // the panel is refilled after each move or resize.
    updateSelectionMarks();
    emit selectionChanged();
}

// Choosing the same band does nothing; an invalid band becomes the empty ref, meaning no band is
// current.
void DesignerCanvas::setCurrentBand(BandRef band)
{
    if (band == m_band) return;
    m_band = m_document->isValid(band) ? band : BandRef{};
    rebuild();
    emit currentBandChanged();
}

// Arms the canvas: the next left press inside a band emits placeRequested instead of selecting.
void DesignerCanvas::startPlacing()
{
    m_mode = Mode::Place;
    viewport()->setCursor(Qt::CrossCursor);
}

void DesignerCanvas::stopPlacing()
{
    // Only the place mode is cancelled, so a drag already in progress is not broken; the cursor
    // goes back to normal in every case.
    if (m_mode == Mode::Place) m_mode = Mode::None;
    viewport()->unsetCursor();
}

// With snapping on the document's snap rounds to the grid; with it off values are only rounded to
// hundredths, e.g. 12.3456 becomes 12.35.
double DesignerCanvas::snapped(double value) const
{
    return snapToGrid ? ReportDocument::snap(value, grid) : std::round(value * 100) / 100;
}

// Finds the band under a page point and, when asked, the point in that band's own coordinates:
// with a 15 mm left margin, a 10 mm top margin and the band starting 20 mm below the top margin,
// page (40, 35) becomes (25, 5).
BandRef DesignerCanvas::bandAtPage(const QPointF& page, QPointF* inBand) const
{
    const BandRef band = m_document->bandAt(page.y());
    if (band.isValid() && inBand) {
        const ReportTemplate& r = m_document->report();
        *inBand = QPointF(page.x() - r.marginLeft,
                          page.y() - r.marginTop - m_document->bandTop(band));
    }
    return band;
}

ElementRef DesignerCanvas::elementAt(const QPointF& page) const
{
    // Slack is 3 screen pixels in millimetres, about 0.79 mm at 3.78 px/mm. Walking backwards
    // returns the topmost element where several overlap.
    const double slack = 3 / pixelsPerMm();
    for (int i = int(m_itemRefs.size()) - 1; i >= 0; --i) {
        const ElementRef& ref = m_itemRefs[i];
        QRectF rect = m_document->canvasRect(ref).normalized();
        // Only elements thinner than twice the slack in some direction, such as a level line of
        // height 0, are widened by it on all sides, so they can be hit at all; larger elements
        // keep their exact rectangle.
        if (rect.width() < slack * 2 || rect.height() < slack * 2)
            rect.adjust(-slack, -slack, slack, slack);
        if (rect.contains(page)) return ref;
    }
    return {};
}

BandRef DesignerCanvas::bandEdgeAt(const QPointF& page) const
{
    // Band heights can be dragged only when the component allows block editing; otherwise no edge
    // is ever found.
    if (!bandEditing) return {};
    const ReportTemplate& r = m_document->report();
    const double slack = 4 / pixelsPerMm();
    // Outside the printable width and its 6 mm overhang on either side, where the edge lines are
    // drawn, no edge is found.
    if (page.x() < r.marginLeft - 6 || page.x() > r.marginLeft + m_document->printableWidth() + 6)
        return {};
    double top = r.marginTop;
    for (const BandRef& b : m_document->bandsInOrder()) {
        top += m_document->band(b).height;
        // The first band whose lower edge lies within 4 screen pixels of the point is taken; the
        // band's own strip does not have to contain the point.
        if (std::abs(page.y() - top) <= slack) return b;
    }
    return {};
}

bool DesignerCanvas::onHandle(const ElementRef& ref, const QPointF& page) const
{
    const QRectF rect = m_document->canvasRect(ref);
    // The grab area is 10 screen pixels square around the bottom-right corner, larger than the
    // 7-pixel handle drawn there, so the handle is easy to catch.
    const double h = 5 / pixelsPerMm();
    return QRectF(rect.right() - h, rect.bottom() - h, 2 * h, 2 * h).contains(page);
}

void DesignerCanvas::updateHoverCursor(const QPointF& page)
{
    // In place mode the crosshair set by startPlacing stays; otherwise the checks run in the order
    // a press would take them: handle, band edge, element.
    if (m_mode == Mode::Place) return;
    for (const ElementRef& ref : m_selection) {
        if (onHandle(ref, page)) {
            viewport()->setCursor(Qt::SizeFDiagCursor);
            return;
        }
    }
    if (bandEdgeAt(page).isValid()) {
        viewport()->setCursor(Qt::SizeVerCursor);
        return;
    }
    if (elementAt(page).band.isValid()) {
        viewport()->setCursor(Qt::SizeAllCursor);
        return;
    }
    viewport()->unsetCursor();
}

// One "section/band/element " group per selected ref, e.g. "0/1/2 0/1/3 ", passed with keyboard
// moves and resizes so the document can tell which elements a step touched.
QString DesignerCanvas::selectionTag() const
{
    QString tag;
    for (const ElementRef& ref : m_selection)
        tag += QStringLiteral("%1/%2/%3 ").arg(ref.band.section).arg(ref.band.index).arg(ref.index);
    return tag;
}

// The offset that puts the first selected element on the grid of the band it lands in.
QPointF DesignerCanvas::moveOffset(const QPointF& delta) const
{
    // Only the first element is snapped; the others get the same offset and keep their distances
    // to it.
    if (m_selection.isEmpty()) return delta;
    const ReportTemplate& r = m_document->report();
    const QRectF first = m_document->canvasRect(m_selection.first());
    // X is snapped relative to the left margin and kept at 0 or more, so the lead element cannot
    // leave the band to the left.
    const double x = first.left() - r.marginLeft;
    const double newX = std::max(0.0, snapped(x + delta.x()));
    const double pageY = first.top() + delta.y();
    BandRef under = m_document->bandAt(pageY);
    // When the drag leaves every band (above the first or below the last), the element stays
    // measured against its own band's top.
    if (!under.isValid()) under = m_selection.first().band;
    const double bandTop = r.marginTop + m_document->bandTop(under);
    // Y is snapped relative to the top of the band the element lands in, because each band's
    // elements are measured from that band's top; the result is turned back into page coordinates.
    const double newY = bandTop + std::max(0.0, snapped(pageY - bandTop));
    return QPointF(newX - x, newY - first.top());
}

// A left press starts exactly one gesture, chosen in this order: placing a new element, resizing a
// selected element by its handle, dragging a band's lower edge, selecting and moving elements, and
// finally a rubber band on empty space.
void DesignerCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPointF page = mapToScene(event->position().toPoint());
    m_pressPage = page;
    // A press without a following move leaves the offset at zero, and the release then commits
    // nothing.
    m_lastOffset = {};
    const bool shift = event->modifiers() & Qt::ShiftModifier;

    if (m_mode == Mode::Place) {
        QPointF inBand;
        const BandRef band = bandAtPage(page, &inBand);
        if (band.isValid()) {
            // Placing is one-shot: it ends before the request goes out. A press outside every band
            // keeps place mode on so the user can try again.
            stopPlacing();
            // The new element's position is in band coordinates, kept at 0 or more and snapped.
            emit placeRequested(band, QPointF(snapped(std::max(0.0, inBand.x())),
                                              snapped(std::max(0.0, inBand.y()))));
        }
        return;
    }
    if (!shift) {
        // Shift-clicks only change the selection, so they never start a resize.
        for (const ElementRef& ref : m_selection) {
            if (onHandle(ref, page)) {
                m_mode = Mode::Resize;
                m_resizing = ref;
                return;
            }
        }
    }
    // A band's lower edge comes before the elements that touch it: they are taken elsewhere.
    const BandRef edge = shift ? BandRef{} : bandEdgeAt(page);
    if (edge.isValid()) {
        setCurrentBand(edge);
        m_mode = Mode::BandResize;
        m_bandResizing = edge;
        // The guide is added only after setCurrentBand, whose rebuild clears the scene and would
        // delete a guide added before it.
        m_guide = m_scene->addLine(QLineF(), QPen(designer::SelectionColor, 0));
        return;
    }
    const ElementRef hit = elementAt(page);
    if (hit.band.isValid()) {
        QList<ElementRef> selection = m_selection;
        // Shift toggles the pressed element in or out of the selection; a plain press on an
        // unselected element selects only it; a plain press on a selected one keeps the whole
        // selection for a group move.
        if (shift) {
            if (selection.contains(hit))
                selection.removeAll(hit);
            else
                selection.append(hit);
        } else if (!selection.contains(hit)) {
            selection = {hit};
        } else {
            // The element pressed leads the move (its snapping).
            selection.removeAll(hit);
            selection.prepend(hit);
        }
        // Changing the band first means the rebuild happens before the new selection is marked on
        // the fresh items.
        if (hit.band != m_band) setCurrentBand(hit.band);
        setSelection(selection);
        // A shift-click that just removed the element from the selection starts no drag.
        m_mode = m_selection.contains(hit) ? Mode::Move : Mode::None;
        return;
    }
    // A press on empty page still makes the band under it current; without Shift it also clears
    // the selection, while Shift keeps it so the rubber band can add to it.
    const BandRef band = m_document->bandAt(page.y());
    if (band.isValid()) setCurrentBand(band);
    m_rubberAdds = shift;
    if (!shift && !m_selection.isEmpty()) setSelection({});
    m_mode = Mode::Rubber;
    m_rubber = m_scene->addRect(QRectF(page, page), QPen(designer::SelectionColor, 0, Qt::DashLine));
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF page = mapToScene(event->position().toPoint());
    const QPointF delta = page - m_pressPage;
    switch (m_mode) {
    // During a move only the scene items are shifted, by the snapped offset from their built
    // positions; the document is changed once, on release.
    case Mode::Move: {
        const QPointF offset = moveOffset(delta);
        m_lastOffset = offset;
        for (int i = 0; i < m_itemRefs.size(); ++i)
            if (m_selection.contains(m_itemRefs[i])) m_items.value(i)->setPos(offset);
        return;
    }
    case Mode::Resize: {
        const QRectF rect = m_document->canvasRect(m_resizing);
        // Only this rectangle's top-left corner, the band's left and top on the page, is used: the
        // new corner is snapped relative to the band's origin, where element sizes and positions
        // are measured.
        const QRectF bandRect(m_document->report().marginLeft,
                              m_document->report().marginTop +
                                  m_document->bandTop(m_resizing.band),
                              0, 0);
        const double right = bandRect.left() + snapped(rect.right() + delta.x() - bandRect.left());
        const double bottom = bandRect.top() + snapped(rect.bottom() + delta.y() - bandRect.top());
        QRectF preview(rect.topLeft(), QPointF(right, bottom));
        const bool line = m_document->element(m_resizing).kind == ElementKind::Line;
        // Everything but a line keeps at least 1 mm of width and height; a line may get zero or
        // negative extents, which turns its direction.
        if (!line) {
            preview.setRight(std::max(preview.left() + 1, preview.right()));
            preview.setBottom(std::max(preview.top() + 1, preview.bottom()));
        }
        // The offset records the change of size, e.g. width 30 mm dragged to 34.5 mm gives 4.5,
        // and the release adds it to the element's width and height.
        m_lastOffset = QPointF(preview.width() - rect.width(), preview.height() - rect.height());
        const int i = int(m_itemRefs.indexOf(m_resizing));
        if (i >= 0) m_items.value(i)->setPreviewRect(preview);
        return;
    }
    case Mode::BandResize: {
        const double height = m_document->band(m_bandResizing).height;
        // The new height is snapped and never negative; only the guide line moves while dragging,
        // and the document changes on release.
        const double newHeight = std::max(0.0, snapped(height + delta.y()));
        m_lastOffset = QPointF(0, newHeight - height);
        const double y = m_document->report().marginTop + m_document->bandTop(m_bandResizing) +
                         newHeight;
        const double left = m_document->report().marginLeft;
        if (m_guide)
            m_guide->setLine(QLineF(left - 6, y, left + m_document->printableWidth() + 6, y));
        return;
    }
    case Mode::Rubber:
        // Normalized so dragging up or to the left also gives a proper rectangle.
        if (m_rubber) m_rubber->setRect(QRectF(m_pressPage, page).normalized());
        return;
    default:
        // Without a gesture in progress the cursor shows what a press at this point would do.
        updateHoverCursor(page);
        QGraphicsView::mouseMoveEvent(event);
    }
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    // The mode is taken and cleared before acting, because the document edits below rebuild the
    // scene and emit signals that should find the canvas idle.
    const Mode mode = m_mode;
    m_mode = Mode::None;
    const QPointF offset = m_lastOffset;
    switch (mode) {
    case Mode::Move:
        // A move of zero only rebuilds to put the shifted items back. Otherwise the document moves
        // the elements, possibly into another band, and returns their new refs, which become the
        // selection.
        if (!offset.isNull()) {
            const QList<ElementRef> moved =
                m_document->moveElements(m_selection, offset.x(), offset.y());
            setSelection(moved);
        } else {
            rebuild();
        }
        break;
    case Mode::Resize:
        if (!offset.isNull() && m_document->isValid(m_resizing)) {
            Element e = m_document->element(m_resizing);
            // The size change is added to the stored size and rounded to thousandths of a
            // millimetre, e.g. 30 + 4.5 gives 34.5.
            e.width = std::round((e.width + offset.x()) * 1000) / 1000;
            e.height = std::round((e.height + offset.y()) * 1000) / 1000;
            m_document->setElements({m_resizing}, {e}, QStringLiteral("Resize"));
        } else {
            rebuild();
        }
        break;
    case Mode::BandResize:
        // The new height is the stored height plus the dragged change; a zero change rebuilds to
        // remove the guide line.
        if (!offset.isNull())
            m_document->setBandHeight(m_bandResizing,
                                      m_document->band(m_bandResizing).height + offset.y());
        else
            rebuild();
        break;
    case Mode::Rubber: {
        // A rubber band no larger than 0.5 mm in both directions counts as a plain click on empty
        // space, whose selection change already happened on press.
        const QRectF area = m_rubber ? m_rubber->rect() : QRectF();
        if (m_rubber) {
            m_scene->removeItem(m_rubber);
            delete m_rubber;
            m_rubber = nullptr;
        }
        if (area.width() > 0.5 || area.height() > 0.5) {
            QList<ElementRef> selection = m_rubberAdds ? m_selection : QList<ElementRef>();
            for (const ElementRef& ref : m_itemRefs) {
                QRectF rect = m_document->canvasRect(ref).normalized();
                // Rectangles are grown by 0.01 mm so a level line with zero height still
                // intersects the rubber band.
                rect.adjust(-0.01, -0.01, 0.01, 0.01);
                // Shift keeps the earlier selection and adds to it; elements already in it are not
                // added twice.
                if (area.intersects(rect) && !selection.contains(ref)) selection.append(ref);
            }
            setSelection(selection);
        }
        break;
    }
    default:
        QGraphicsView::mouseReleaseEvent(event);
    }
}

void DesignerCanvas::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Escape first cancels placing, then clears the selection; only when neither applies is it
    // ignored so the dialog gets it and closes through reject.
    if (key == Qt::Key_Escape) {
        if (m_mode == Mode::Place) {
            stopPlacing();
            return;
        }
        if (!m_selection.isEmpty()) {
            setSelection({});
            return;
        }
        event->ignore();
        return;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    if (m_selection.isEmpty()) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    // Ctrl moves or sizes by 0.1 mm instead of the grid step; Shift sizes instead of moving.
    const bool fine = event->modifiers() & Qt::ControlModifier;
    const bool size = event->modifiers() & Qt::ShiftModifier;
    const double step = fine ? 0.1 : grid;
    const double dx = key == Qt::Key_Left ? -step : key == Qt::Key_Right ? step : 0;
    const double dy = key == Qt::Key_Up ? -step : key == Qt::Key_Down ? step : 0;
    const QString tag = (size ? QStringLiteral("size ") : QStringLiteral("move ")) + selectionTag();
    if (size) {
        QList<Element> values;
        for (const ElementRef& ref : m_selection) {
            Element e = m_document->element(ref);
            e.width = std::round((e.width + dx) * 1000) / 1000;
            e.height = std::round((e.height + dy) * 1000) / 1000;
            // Sized by the keyboard, every element but a line keeps at least one step: a 0.1 mm
            // wide box stays 0.1 mm after Ctrl+Shift+Left.
            if (e.kind != ElementKind::Line) {
                e.width = std::max(e.width, step);
                e.height = std::max(e.height, step);
            }
            values.append(e);
        }
        m_document->setElements(m_selection, values, QStringLiteral("Resize"), tag);
        updateSelectionMarks();
        return;
    }
    QPointF offset(dx, dy);
    // With snapping on, a plain arrow puts the lead element on the next grid line in that
    // direction rather than adding a whole step, so an element off the grid lands on it.
    if (!fine && snapToGrid) {
        // The first element goes to the next grid line in that direction.
        const Element& e = m_document->element(m_selection.first());
        if (dx != 0) {
            // E.g. grid 2.5 and x 6: right gives floor(2.4)·2.5 + 2.5 = 7.5, an offset of 1.5;
            // left gives ceil(2.4)·2.5 − 2.5 = 5. From x 5, already on the grid, right gives 7.5
            // and left 2.5. The 1e-6 keeps rounding noise in x/grid from skipping or repeating a
            // line.
            const double target = dx > 0 ? std::floor(e.x / grid + 1e-6) * grid + grid
                                         : std::ceil(e.x / grid - 1e-6) * grid - grid;
            offset.setX(target - e.x);
        }
        if (dy != 0) {
            const double target = dy > 0 ? std::floor(e.y / grid + 1e-6) * grid + grid
                                         : std::ceil(e.y / grid - 1e-6) * grid - grid;
            offset.setY(target - e.y);
        }
    }
    // The other selected elements get the same offset; the returned refs become the new selection.
    const QList<ElementRef> moved =
        m_document->moveElements(m_selection, offset.x(), offset.y(), tag);
    setSelection(moved);
}

void DesignerCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags carrying a field name from the field list are taken.
    if (event->mimeData()->hasFormat(FieldMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignerCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    const QPointF page = mapToScene(event->position().toPoint());
    // The drop is offered only while the pointer is over a band, so the cursor shows where a field
    // can land.
    if (event->mimeData()->hasFormat(FieldMimeType) && m_document->bandAt(page.y()).isValid())
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignerCanvas::dropEvent(QDropEvent* event)
{
    const QPointF page = mapToScene(event->position().toPoint());
    QPointF inBand;
    const BandRef band = bandAtPage(page, &inBand);
    if (!band.isValid() || !event->mimeData()->hasFormat(FieldMimeType)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The field arrives as the UTF-8 bytes the field list put in the drag, "dataset.field"; the
    // dialog decides how the new element names it.
    const QString field = QString::fromUtf8(event->mimeData()->data(FieldMimeType));
    // The drop point, like a placement, is in band coordinates, kept at 0 or more and snapped.
    emit fieldDropped(band,
                      QPointF(snapped(std::max(0.0, inBand.x())), snapped(std::max(0.0, inBand.y()))),
                      field);
}

void DesignerCanvas::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, backgroundBrush());
    const ReportTemplate& r = m_document->report();
    const QSizeF page = m_document->pageSize();
    const double used = r.marginTop + m_document->bandsHeight() + r.marginBottom;
    // The sheet starts at scene origin, so ruler and scene coordinates measure from the paper's
    // edge; it grows with the bands when they overflow the page, and a dark copy offset by 0.8 mm
    // gives it a shadow.
    const QRectF sheet(0, 0, page.width(), std::max(page.height(), used));
    painter->fillRect(sheet.translated(0.8, 0.8), QColor(90, 90, 90));
    painter->fillRect(sheet, Qt::white);
    // The printable area and its grid.
    const QRectF area(r.marginLeft, r.marginTop, m_document->printableWidth(),
                      m_document->bandsHeight());
    // Without bands there is no printable area and so no grid.
    if (area.height() <= 0) return;
    // When grid lines would be closer than 6 screen pixels only every fifth is drawn: a 1 mm grid
    // at 3.78 px/mm is drawn every 5 mm.
    const double step = grid * (pixelsPerMm() * grid < 6 ? 5 : 1);
    QPen fine(QColor(232, 236, 242), 0);
    QPen coarse(QColor(210, 216, 226), 0);
    const QRectF visible = area.intersected(rect);
    for (double x = area.left(); x <= area.right() + 1e-6; x += step) {
        // Columns more than a step outside the region being repainted are skipped, which matters
        // at high zoom on a large page.
        if (x < visible.left() - step || x > visible.right() + step) continue;
        const int n = int(std::lround((x - area.left()) / grid));
        painter->setPen(n % 10 == 0 ? coarse : fine);
        painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    // Horizontal grid lines start again at each band's top, where its elements are measured.
    double top = r.marginTop;
    for (const BandRef& b : m_document->bandsInOrder()) {
        const double h = m_document->band(b).height;
        // Stopping just short of the band's height leaves the band's lower edge to its own dashed
        // line.
        for (double y = 0; y < h - 1e-6; y += step) {
            const int n = int(std::lround(y / grid));
            painter->setPen(n % 10 == 0 ? coarse : fine);
            painter->drawLine(QPointF(area.left(), top + y), QPointF(area.right(), top + y));
        }
        top += h;
    }
    QPen margin(QColor(200, 200, 200), 0, Qt::DotLine);
    painter->setPen(margin);
    // The dotted rectangle marks the margins over the whole sheet, including any height the bands
    // add beyond the page.
    painter->drawRect(QRectF(r.marginLeft, r.marginTop, m_document->printableWidth(),
                             sheet.height() - r.marginTop - r.marginBottom));
}

// ---- rulers ----

DesignerRuler::DesignerRuler(Qt::Orientation orientation, DesignerCanvas* canvas, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_canvas(canvas)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("HorizontalRuler")
                                                : QStringLiteral("VerticalRuler"));
    setAccessibleName(orientation == Qt::Horizontal ? QStringLiteral("Horizontal ruler, millimetres")
                                                    : QStringLiteral("Vertical ruler, millimetres"));
    // Repaints whenever the canvas scrolls or zooms, so the ticks stay under the page.
    connect(canvas, &DesignerCanvas::viewChanged, this, qOverload<>(&QWidget::update));
    QFont small = font();
    small.setPointSizeF(7);
    setFont(small);
}

QSize DesignerRuler::sizeHint() const
{
    // Thick enough for a line of the 7-point font plus 8 pixels of ticks; the vertical ruler is 8
    // pixels wider for labels of several digits.
    const int thickness = fontMetrics().height() + 8;
    return m_orientation == Qt::Horizontal ? QSize(100, thickness) : QSize(thickness + 8, 100);
}

void DesignerRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::WindowText));
    const QWidget* viewport = m_canvas->viewport();
    // Where the viewport sits inside the canvas, e.g. after the frame; scene positions mapped by
    // the canvas are shifted by it.
    const QPoint origin = viewport->mapTo(m_canvas, QPoint(0, 0));
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int length = horizontal ? viewport->width() : viewport->height();
    const QPointF first = m_canvas->mapToScene(QPoint(0, 0));
    const QPointF last = m_canvas->mapToScene(QPoint(viewport->width(), viewport->height()));
    // Only the whole millimetres visible in the viewport get ticks.
    const double from = std::floor(horizontal ? first.x() : first.y());
    const double to = std::ceil(horizontal ? last.x() : last.y());
    const double perMm = m_canvas->pixelsPerMm();
    // Labels are spaced so two of them are at least 28 pixels apart: at 3.78 px/mm, 10 mm is 37.8
    // pixels, so every 10 mm is labelled; at zoom 0.5, 10 mm is 18.9 pixels and 20 mm is 37.8, so
    // every 20.
    const int labelEvery = perMm * 10 >= 28 ? 10 : perMm * 20 >= 28 ? 20 : 50;
    const int thickness = horizontal ? height() : width();
    for (int mm = int(from); mm <= int(to); ++mm) {
        const QPoint at = m_canvas->mapFromScene(horizontal ? QPointF(mm, 0) : QPointF(0, mm));
        const int pos = (horizontal ? at.x() + origin.x() : at.y() + origin.y());
        if (pos < 0 || pos > length + (horizontal ? origin.x() : origin.y())) continue;
        int tick = 0;
        // Centimetres get half the ruler's thickness, half centimetres a quarter, and single
        // millimetres an eighth only where they are at least 3 pixels apart; other millimetres get
        // no tick and no label.
        if (mm % 10 == 0)
            tick = thickness / 2;
        else if (mm % 5 == 0)
            tick = thickness / 4;
        else if (perMm >= 3)
            tick = thickness / 8;
        if (tick == 0) continue;
        if (horizontal)
            p.drawLine(pos, thickness - tick, pos, thickness);
        else
            p.drawLine(thickness - tick, pos, thickness, pos);
        if (mm % labelEvery == 0) {
            const QString label = QString::number(mm);
            if (horizontal)
                p.drawText(pos + 2, fontMetrics().ascent() + 1, label);
            else
                p.drawText(QRect(0, pos + 1, thickness - 2, fontMetrics().height()),
                           Qt::AlignRight | Qt::AlignTop, label);
        }
    }
}

// ---- field list ----

DesignerFieldList::DesignerFieldList(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("FieldList"));
    setAccessibleName(QStringLiteral("Fields"));
    setHeaderHidden(true);
    setDragEnabled(true);
    // The list only starts drags; nothing can be dropped onto it.
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setToolTip(QStringLiteral("Drag a field onto a band to print it there"));
    // Long field names are shown whole; the list scrolls sideways instead.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setTextElideMode(Qt::ElideNone);
}

QStringList DesignerFieldList::mimeTypes() const
{
    // The single format the canvas accepts in dragEnterEvent and dropEvent.
    return {FieldMimeType};
}

QMimeData* DesignerFieldList::fieldMimeData(QTreeWidgetItem* item) const
{
    // Only fields, the children of a dataset item, can be dragged; a dataset item itself gives no
    // data and so no drag.
    if (!item || !item->parent()) return nullptr;
    auto* data = new QMimeData;
    // The dataset item's text and the field's, joined by a dot, e.g. "ORDERS.TOTAL"; the text form
    // lets the name be dropped into ordinary text fields too.
    const QString field = item->parent()->text(0) + QLatin1Char('.') + item->text(0);
    data->setData(FieldMimeType, field.toUtf8());
    data->setText(field);
    return data;
}

QMimeData* DesignerFieldList::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    // The list allows one selected item, so the first is the dragged field.
    return items.isEmpty() ? nullptr : fieldMimeData(items.first());
}

// ---- colour button ----

ColorButton::ColorButton(const QString& noneText, QWidget* parent)
    : QToolButton(parent), m_noneText(noneText)
{
    // An invalid colour means "none" to this button, shown with the text given as noneText; the
    // menu opens at once on a click.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* menu = new QMenu(this);
    QAction* choose = menu->addAction(QStringLiteral("Choose..."));
    QAction* none = menu->addAction(noneText);
    setMenu(menu);
    // "None" sets and reports the invalid colour, which the panel stores as no colour and the
    // canvas treats as black ink or no fill.
    connect(none, &QAction::triggered, this, [this] {
        setColor({});
        emit colorChosen({});
    });
    connect(choose, &QAction::triggered, this, [this] {
        // The dialog starts from the current colour, or black when there is none; the button's
        // accessible name becomes the dialog's title.
        const QColor chosen = QColorDialog::getColor(m_color.isValid() ? m_color : Qt::black, this,
                                                     accessibleName());
        // A cancelled dialog returns an invalid colour, which must not be taken for "None".
        if (!chosen.isValid()) return;
        setColor(chosen);
        emit colorChosen(chosen);
    });
    setColor({});
}

// Only shows a colour; it does not emit colorChosen, so updatePanel can set the swatches without
// making edits.
void ColorButton::setColor(const QColor& color)
{
    m_color = color;
    // A 14-pixel swatch with a grey border; "none" is shown transparent and struck through by a
    // diagonal.
    QPixmap swatch(14, 14);
    swatch.fill(color.isValid() ? color : QColor(Qt::transparent));
    {
        QPainter p(&swatch);
        p.setPen(Qt::gray);
        p.drawRect(0, 0, 13, 13);
        if (!color.isValid()) p.drawLine(0, 13, 13, 0);
    }
    setIcon(QIcon(swatch));
    // The text is the colour's hex name, or noneText when there is no colour.
    setText(color.isValid() ? color.name() : m_noneText);
}

// ---- the designer window ----

namespace {

// One list gives the palette's order and titles; kindTitle looks titles up in it for labels and
// undo texts.
const QList<QPair<ElementKind, QString>>& paletteItems()
{
    static const QList<QPair<ElementKind, QString>> items = {
        {ElementKind::Text, QStringLiteral("Text")},
        {ElementKind::Field, QStringLiteral("Field")},
        {ElementKind::Expression, QStringLiteral("Expression")},
        {ElementKind::Image, QStringLiteral("Image")},
        {ElementKind::Line, QStringLiteral("Line")},
        {ElementKind::Box, QStringLiteral("Box")},
        {ElementKind::PageNumber, QStringLiteral("Page Number")},
        {ElementKind::PageCount, QStringLiteral("Page Count")},
        {ElementKind::Date, QStringLiteral("Date")},
    };
    return items;
}

QString kindTitle(ElementKind kind)
{
    // Kinds missing from the palette get an empty title.
    for (const auto& item : paletteItems())
        if (item.first == kind) return item.second;
    return {};
}

QDoubleSpinBox* millimetres(QWidget* parent, double min, double max, const QString& name)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(min, max);
    box->setDecimals(2);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    // With keyboard tracking off, valueChanged comes only when typing is finished, so typing "12"
    // makes one edit instead of one for 1 and one for 12.
    box->setKeyboardTracking(false);
    box->setAccelerated(true);
    return box;
}

// A row of a form: the label names the control for screen readers too.
void addRow(QFormLayout* form, const QString& label, QWidget* field, QLabel** labelOut = nullptr)
{
    // No mnemonics in the panel: Alt and a letter belong to the menus.
    auto* text = new QLabel(label, form->parentWidget());
    // The buddy lets a click on the label focus the field.
    text->setBuddy(field);
    form->addRow(text, field);
    QString name = label;
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    // Screen readers hear the label without its colon, e.g. "Left" for "Left:".
    field->setAccessibleName(name);
    if (labelOut) *labelOut = text;
}

} // namespace

// Builds the window in a set order: the canvas first, since the menus and panels wire to it; the
// menus and toolbar are found again by object name; the panels go into a splitter; the signal
// connections come next; the template is loaded last, once every control it refills exists.
ReportDesigner::ReportDesigner(const ReportSetup& setup, const QString& fileName, QWidget* parent)
    : QDialog(parent, Qt::Window), m_setup(setup), m_document(new ReportDocument(this)),
      m_name(fileName)
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setModal(true);
    setSizeGripEnabled(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_canvas = new DesignerCanvas(m_document, this);
    // Band edges can be dragged on the canvas only when the component allows block editing.
    m_canvas->bandEditing = setup.UserSettings.testFlag(ReportSetup::BlockEditing);

    buildMenus();
    column->setMenuBar(findChild<QMenuBar*>(QStringLiteral("DesignerMenuBar")));

    auto* toolBar = findChild<QToolBar*>(QStringLiteral("DesignerToolBar"));
    column->addWidget(toolBar);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("DesignerSplitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildLeftPanel());

    auto* page = new QWidget(splitter);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto* corner = new QWidget(page);
    corner->setAccessibleName(QStringLiteral("Ruler corner"));
    grid->addWidget(corner, 0, 0);
    grid->addWidget(new DesignerRuler(Qt::Horizontal, m_canvas, page), 0, 1);
    grid->addWidget(new DesignerRuler(Qt::Vertical, m_canvas, page), 1, 0);
    grid->addWidget(m_canvas, 1, 1);
    splitter->addWidget(page);
    splitter->addWidget(buildPropertyPanel());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setStretchFactor(2, 0);
    // Starting widths of the left panel, the page and the property panel; the page takes any extra
    // room because it alone has a stretch factor.
    splitter->setSizes({170, 800, 300});
    column->addWidget(splitter, 1);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setAccessibleName(QStringLiteral("Status"));
    StatusLabel->setContentsMargins(8, 3, 8, 3);
    column->addWidget(StatusLabel);

    // Document changes, selection changes and current-band changes all end in the same pair of
    // refreshes.
    connect(m_document, &ReportDocument::changed, this, [this] {
        updatePanel();
        updateActions();
    });
    connect(m_document->undoStack(), &QUndoStack::cleanChanged, this,
            &ReportDesigner::updateActions);
    connect(m_canvas, &DesignerCanvas::selectionChanged, this, [this] {
        updatePanel();
        updateActions();
    });
    connect(m_canvas, &DesignerCanvas::currentBandChanged, this, [this] {
        updatePanel();
        updateActions();
    });
    connect(m_canvas, &DesignerCanvas::placeRequested, this,
            [this](BandRef band, const QPointF& at) {
                // The checked palette action names the kind to place; unchecking it ends the
                // palette's choice, so the next press selects again.
                QAction* chosen = m_paletteGroup->checkedAction();
                if (!chosen) return;
                chosen->setChecked(false);
                const ElementKind kind = ElementKind(chosen->data().toInt());
                placeElement(kind, band, at);
            });
    connect(m_canvas, &DesignerCanvas::fieldDropped, this,
            [this](BandRef band, const QPointF& at, const QString& field) {
                Element e = defaultElement(ElementKind::Field, band);
                // Inside a section a field of its own dataset is named without the dataset.
                const QString dataset = m_document->datasetOf(band);
                const qsizetype dot = field.indexOf(QLatin1Char('.'));
                e.text = dot > 0 && field.left(dot).compare(dataset, Qt::CaseInsensitive) == 0
                             ? field.mid(dot + 1)
                             : field;
                e.x = at.x();
                // Dropped near the band's bottom, the element stays inside the band.
                e.y = std::max(0.0, std::min(at.y(), m_document->band(band).height - e.height));
                const ElementRef added =
                    m_document->addElement(band, e, QStringLiteral("Drop field"));
                m_canvas->setCurrentBand(band);
                m_canvas->setSelection({added});
                m_canvas->setFocus();
            });

    // An existing template is loaded; a missing one becomes a new, empty report that the first
    // Save writes under the given name.
    const QString path = findTemplateFile(fileName);
    if (!path.isEmpty()) {
        if (!load(path)) m_path.clear(); // a file that cannot be read is never overwritten
    } else {
        m_path = fileName;
        m_document->reset({});
    }
    fillFieldList();
    updateTitle();
    updatePanel();
    updateActions();

    // Without a screen yet, a 1280×1024 area is assumed; the window takes at most 1250×960 pixels
    // and leaves room for the desktop's panels.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
    resize(std::min(1250, screen.width() - 40), std::min(960, screen.height() - 60));
    m_canvas->setFocus();
}

ReportDesigner::~ReportDesigner()
{
    // While the children go, the undo stack reports its clearing and a focused editor its
    // editing finished; nobody here listens by then.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    // The document's own signals and its undo stack's are cut too, since both would call into this
    // half-destroyed dialog while the document goes down.
    m_document->undoStack()->disconnect();
    m_document->disconnect();
}

QWidget* ReportDesigner::buildLeftPanel()
{
    // A vertical splitter: the element palette above, the field list below taking the extra
    // height.
    auto* panel = new QSplitter(Qt::Vertical, this);
    panel->setObjectName(QStringLiteral("LeftPanel"));
    panel->setChildrenCollapsible(false);

    auto* paletteBox = new QGroupBox(QStringLiteral("Elements"), panel);
    paletteBox->setObjectName(QStringLiteral("PaletteGroup"));
    auto* paletteLayout = new QVBoxLayout(paletteBox);
    paletteLayout->setContentsMargins(4, 4, 4, 4);
    auto* palette = new QToolBar(paletteBox);
    palette->setObjectName(QStringLiteral("Palette"));
    palette->setAccessibleName(QStringLiteral("Element palette"));
    palette->setOrientation(Qt::Vertical);
    palette->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_paletteGroup = new QActionGroup(this);
    // At most one palette entry is checked, and a click on the checked one unchecks it.
    m_paletteGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const auto& [kind, title] : paletteItems()) {
        QAction* a = palette->addAction(title);
        a->setObjectName(QStringLiteral("Palette") + QString(title).remove(QLatin1Char(' ')));
        a->setCheckable(true);
        a->setData(int(kind));
        a->setToolTip(QStringLiteral("%1: click, then click on a band to place it").arg(title));
        m_paletteGroup->addAction(a);
        // Kept by kind so updateActions can enable or disable the Expression entry alone.
        m_palette.insert(int(kind), a);
        // Switching from one kind to another unchecks the old entry as well, so placing stops only
        // when no entry is left checked, in whichever order the two toggles arrive.
        connect(a, &QAction::toggled, this, [this](bool on) {
            if (on)
                m_canvas->startPlacing();
            else if (!m_paletteGroup->checkedAction())
                m_canvas->stopPlacing();
            // Focus moves to the page so Escape cancels placing.
            if (on) m_canvas->setFocus();
        });
    }
    for (QToolButton* button : palette->findChildren<QToolButton*>())
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    paletteLayout->addWidget(palette);
    panel->addWidget(paletteBox);

    auto* fieldsBox = new QGroupBox(QStringLiteral("Fields"), panel);
    fieldsBox->setObjectName(QStringLiteral("FieldsGroup"));
    auto* fieldsLayout = new QVBoxLayout(fieldsBox);
    fieldsLayout->setContentsMargins(4, 4, 4, 4);
    m_fields = new DesignerFieldList(fieldsBox);
    fieldsLayout->addWidget(m_fields);
    panel->addWidget(fieldsBox);
    panel->setStretchFactor(1, 1);
    panel->setMinimumWidth(190);
    return panel;
}

void ReportDesigner::buildMenus()
{
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("DesignerMenuBar"));
    bar->setAccessibleName(QStringLiteral("Menu bar"));

    // Window shortcuts fire wherever the focus is inside the designer, including the property
    // panel.
    const auto action = [this](QMenu* menu, const QString& text, const QString& name,
                               const QKeySequence& key = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        return a;
    };

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    NewAction = action(file, QStringLiteral("&New"), QStringLiteral("NewAction"), QKeySequence::New);
    OpenAction =
        action(file, QStringLiteral("&Open..."), QStringLiteral("OpenAction"), QKeySequence::Open);
    SaveAction =
        action(file, QStringLiteral("&Save"), QStringLiteral("SaveAction"), QKeySequence::Save);
    SaveAsAction = action(file, QStringLiteral("Save &As..."), QStringLiteral("SaveAsAction"),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    file->addSeparator();
    PreviewAction = action(file, QStringLiteral("Pre&view"), QStringLiteral("PreviewAction"),
                           QKeySequence(Qt::Key_F9));
    file->addSeparator();
    CloseAction = action(file, QStringLiteral("&Close"), QStringLiteral("CloseAction"));
    connect(NewAction, &QAction::triggered, this, &ReportDesigner::newReport);
    connect(OpenAction, &QAction::triggered, this, &ReportDesigner::openReport);
    // The lambdas drop the bool results of save and saveAs, which a triggered slot has no use for.
    connect(SaveAction, &QAction::triggered, this, [this] { save(); });
    connect(SaveAsAction, &QAction::triggered, this, [this] { saveAs(); });
    connect(PreviewAction, &QAction::triggered, this, &ReportDesigner::preview);
    // QDialog::close goes through reject, and so through maybeSave.
    connect(CloseAction, &QAction::triggered, this, &QDialog::close);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    // The undo stack's own actions follow its state: they enable themselves and carry the text of
    // the step they would undo or redo.
    UndoAction = m_document->undoStack()->createUndoAction(this, QStringLiteral("&Undo"));
    UndoAction->setObjectName(QStringLiteral("UndoAction"));
    UndoAction->setShortcut(QKeySequence::Undo);
    RedoAction = m_document->undoStack()->createRedoAction(this, QStringLiteral("&Redo"));
    RedoAction->setObjectName(QStringLiteral("RedoAction"));
    // Both Ctrl+Y and the platform's redo key work.
    RedoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    edit->addAction(UndoAction);
    edit->addAction(RedoAction);
    edit->addSeparator();
    CutAction = action(edit, QStringLiteral("Cu&t"), QStringLiteral("CutAction"), QKeySequence::Cut);
    CopyAction =
        action(edit, QStringLiteral("&Copy"), QStringLiteral("CopyAction"), QKeySequence::Copy);
    PasteAction =
        action(edit, QStringLiteral("&Paste"), QStringLiteral("PasteAction"), QKeySequence::Paste);
    DeleteAction = action(edit, QStringLiteral("&Delete"), QStringLiteral("DeleteAction"),
                          QKeySequence::Delete);
    edit->addSeparator();
    SelectAllAction = action(edit, QStringLiteral("Select &All"), QStringLiteral("SelectAllAction"),
                             QKeySequence::SelectAll);
    // Cut is a copy followed by a delete, so it is undone as one delete step.
    connect(CutAction, &QAction::triggered, this, [this] {
        copySelection();
        removeSelection();
    });
    connect(CopyAction, &QAction::triggered, this, &ReportDesigner::copySelection);
    connect(PasteAction, &QAction::triggered, this, &ReportDesigner::paste);
    connect(DeleteAction, &QAction::triggered, this, &ReportDesigner::removeSelection);
    // Every element of every band, in print order, which is also the Tab order.
    connect(SelectAllAction, &QAction::triggered, this, [this] {
        QList<ElementRef> all;
        for (const BandRef& b : m_document->bandsInOrder())
            all += m_document->elementsOf(b);
        m_canvas->setSelection(all);
    });

    QMenu* band = bar->addMenu(QStringLiteral("&Band"));
    band->setObjectName(QStringLiteral("BandMenu"));
    AddBandMenu = band->addMenu(QStringLiteral("&Add Band"));
    AddBandMenu->setObjectName(QStringLiteral("AddBandMenu"));
    const QList<QPair<BandKind, QString>> kinds = {
        {BandKind::PageHeader, QStringLiteral("Page Header")},
        {BandKind::Title, QStringLiteral("Title")},
        {BandKind::Header, QStringLiteral("Column Header")},
        {BandKind::GroupHeader, QStringLiteral("Group Header")},
        {BandKind::Detail, QStringLiteral("Detail (new section)")},
        {BandKind::GroupFooter, QStringLiteral("Group Footer")},
        {BandKind::Footer, QStringLiteral("Section Footer")},
        {BandKind::Summary, QStringLiteral("Summary")},
        {BandKind::PageFooter, QStringLiteral("Page Footer")},
    };
    for (const auto& [kind, text] : kinds) {
        QAction* a = AddBandMenu->addAction(text);
        // Action names come from the first two words of the text with the spaces removed: "Page
        // Header" gives AddBandPageHeader, "Title" gives AddBandTitle.
        a->setObjectName(QStringLiteral("AddBand") + QString(text).section(QLatin1Char(' '), 0, 1)
                                                         .remove(QLatin1Char(' ')));
        connect(a, &QAction::triggered, this, [this, kind = kind] { addBand(kind); });
        // Kept by kind so updateActions can enable each one by whether the document can add that
        // band next to the current one.
        m_bandActions.insert(int(kind), a);
    }
    RemoveBandAction = action(band, QStringLiteral("&Remove Band"), QStringLiteral("RemoveBandAction"));
    connect(RemoveBandAction, &QAction::triggered, this, [this] {
        const BandRef current = m_canvas->currentBand();
        if (!m_document->isValid(current)) return;
        // The selection is cleared before the band goes so no ref into it survives; afterwards no
        // band is current.
        m_canvas->setSelection({});
        m_document->removeBand(current);
        m_canvas->setCurrentBand({});
    });

    QMenu* arrange = bar->addMenu(QStringLiteral("&Arrange"));
    arrange->setObjectName(QStringLiteral("ArrangeMenu"));
    AlignLeftAction = action(arrange, QStringLiteral("Align &Left"), QStringLiteral("AlignLeftAction"));
    AlignRightAction =
        action(arrange, QStringLiteral("Align &Right"), QStringLiteral("AlignRightAction"));
    AlignTopAction = action(arrange, QStringLiteral("Align &Top"), QStringLiteral("AlignTopAction"));
    AlignBottomAction =
        action(arrange, QStringLiteral("Align &Bottom"), QStringLiteral("AlignBottomAction"));
    arrange->addSeparator();
    SameWidthAction =
        action(arrange, QStringLiteral("Same &Width"), QStringLiteral("SameWidthAction"));
    SameHeightAction =
        action(arrange, QStringLiteral("Same &Height"), QStringLiteral("SameHeightAction"));
    arrange->addSeparator();
    QAction* snap = action(arrange, QStringLiteral("&Snap to Grid"), QStringLiteral("SnapAction"));
    snap->setCheckable(true);
    snap->setChecked(true);
    // Turns the canvas's snapping on or off for drags, placements, drops and arrow moves.
    connect(snap, &QAction::toggled, this, [this](bool on) { m_canvas->snapToGrid = on; });
    QAction* alignActions[] = {AlignLeftAction, AlignRightAction, AlignTopAction,
                               AlignBottomAction, SameWidthAction, SameHeightAction};
    // The position in alignActions is the number align() switches on.
    for (int i = 0; i < 6; ++i)
        connect(alignActions[i], &QAction::triggered, this, [this, i] { align(i); });

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    QAction* zoomIn = action(view, QStringLiteral("Zoom &In"), QStringLiteral("ZoomInAction"),
                             QKeySequence::ZoomIn);
    QAction* zoomOut = action(view, QStringLiteral("Zoom &Out"), QStringLiteral("ZoomOutAction"),
                              QKeySequence::ZoomOut);
    QAction* actual = action(view, QStringLiteral("&Actual Size"), QStringLiteral("ActualSizeAction"),
                             QKeySequence(Qt::CTRL | Qt::Key_0));
    // Each step multiplies or divides by 1.25; setZoom clamps the result to the range it allows.
    connect(zoomIn, &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    connect(zoomOut, &QAction::triggered, this,
            [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    connect(actual, &QAction::triggered, this, [this] { m_canvas->setZoom(1.0); });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    HelpAction = action(help, QStringLiteral("Report Designer &Help"), QStringLiteral("HelpAction"),
                        QKeySequence::HelpContents);
    connect(HelpAction, &QAction::triggered, this, [this] {
        // Help goes to the component's callback with the component's guide and the topic
        // "content"; without a callback nothing happens.
        if (m_setup.showHelp) m_setup.showHelp(m_setup.HelpFile, QStringLiteral("content"));
    });

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("DesignerToolBar"));
    toolBar->setAccessibleName(QStringLiteral("Designer tool bar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addAction(SaveAction);
    toolBar->addAction(PreviewAction);
    toolBar->addSeparator();
    toolBar->addAction(UndoAction);
    toolBar->addAction(RedoAction);
    toolBar->addSeparator();
    toolBar->addAction(CutAction);
    toolBar->addAction(CopyAction);
    toolBar->addAction(PasteAction);
    toolBar->addAction(DeleteAction);
    toolBar->addSeparator();
    for (QAction* a : alignActions)
        toolBar->addAction(a);
    toolBar->addSeparator();
    auto* addBandButton = new QToolButton(toolBar);
    addBandButton->setObjectName(QStringLiteral("AddBandButton"));
    addBandButton->setText(QStringLiteral("Add Band"));
    addBandButton->setAccessibleName(QStringLiteral("Add Band"));
    addBandButton->setMenu(AddBandMenu);
    addBandButton->setPopupMode(QToolButton::InstantPopup);
    toolBar->addWidget(addBandButton);
    toolBar->addAction(RemoveBandAction);
    toolBar->addSeparator();
    toolBar->addAction(zoomIn);
    toolBar->addAction(zoomOut);
    // Tool buttons say what they do, without the menus' mnemonics.
    for (QAction* a : toolBar->actions())
        if (a->toolTip().contains(QLatin1Char('&')))
            a->setToolTip(QString(a->toolTip()).remove(QLatin1Char('&')));
    // Buttons made for actions take the action's text without its mnemonic as their accessible
    // name.
    for (QToolButton* button : toolBar->findChildren<QToolButton*>())
        if (button->defaultAction())
            button->setAccessibleName(
                QString(button->defaultAction()->text()).remove(QLatin1Char('&')));
}

// Builds the Element, Band and Report groups in a scroll area and connects each control to an
// undoable edit. Every edit handler returns early while m_updating is set, so updatePanel filling
// the controls does not produce edits.
QWidget* ReportDesigner::buildPropertyPanel()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("PropertyPanel"));
    scroll->setAccessibleName(QStringLiteral("Properties"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget(scroll);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(6, 6, 6, 6);

    // The element.
    ElementGroup = new QGroupBox(QStringLiteral("Element"), holder);
    ElementGroup->setObjectName(QStringLiteral("ElementGroup"));
    auto* form = new QFormLayout(ElementGroup);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    KindLabel = new QLabel(ElementGroup);
    KindLabel->setObjectName(QStringLiteral("KindLabel"));
    addRow(form, QStringLiteral("Kind:"), KindLabel);
    XEdit = millimetres(ElementGroup, 0, 1000, QStringLiteral("XEdit"));
    YEdit = millimetres(ElementGroup, 0, 1000, QStringLiteral("YEdit"));
    // Width and height allow negative values because a line's extents give its direction.
    WidthEdit = millimetres(ElementGroup, -1000, 1000, QStringLiteral("WidthEdit"));
    HeightEdit = millimetres(ElementGroup, -1000, 1000, QStringLiteral("HeightEdit"));
    addRow(form, QStringLiteral("Left:"), XEdit);
    addRow(form, QStringLiteral("Top:"), YEdit);
    addRow(form, QStringLiteral("Width:"), WidthEdit);
    addRow(form, QStringLiteral("Height:"), HeightEdit);
    ContentEdit = new QLineEdit(ElementGroup);
    ContentEdit->setObjectName(QStringLiteral("ContentEdit"));
    addRow(form, QStringLiteral("Content:"), ContentEdit, &ContentLabel);
    FromFileBox = new QCheckBox(QStringLiteral("Picture from a file"), ElementGroup);
    FromFileBox->setObjectName(QStringLiteral("FromFileBox"));
    form->addRow(QString(), FromFileBox);
    FontBox = new QComboBox(ElementGroup);
    FontBox->setObjectName(QStringLiteral("FontBox"));
    // The first entry stores an empty family, the element's way of using the report font.
    FontBox->addItem(QStringLiteral("(report font)"), QString());
    for (const QString& family : QFontDatabase::families())
        FontBox->addItem(family, family);
    FontBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FontBox->setMinimumContentsLength(10);
    addRow(form, QStringLiteral("Font:"), FontBox);
    FontSizeEdit = new QDoubleSpinBox(ElementGroup);
    FontSizeEdit->setObjectName(QStringLiteral("FontSizeEdit"));
    FontSizeEdit->setRange(0, 200);
    FontSizeEdit->setDecimals(1);
    FontSizeEdit->setSuffix(QStringLiteral(" pt"));
    // The minimum, 0, shows as "(report size)", the value the canvas and element read as "use the
    // report's size".
    FontSizeEdit->setSpecialValueText(QStringLiteral("(report size)"));
    FontSizeEdit->setKeyboardTracking(false);
    addRow(form, QStringLiteral("Size:"), FontSizeEdit);
    auto* styleRow = new QWidget(ElementGroup);
    auto* styleLayout = new QHBoxLayout(styleRow);
    styleLayout->setContentsMargins(0, 0, 0, 0);
    BoldBox = new QCheckBox(QStringLiteral("Bold"), styleRow);
    BoldBox->setObjectName(QStringLiteral("BoldBox"));
    ItalicBox = new QCheckBox(QStringLiteral("Italic"), styleRow);
    ItalicBox->setObjectName(QStringLiteral("ItalicBox"));
    styleLayout->addWidget(BoldBox);
    styleLayout->addWidget(ItalicBox);
    styleLayout->addStretch();
    styleRow->setAccessibleName(QStringLiteral("Style"));
    form->addRow(QString(), styleRow);
    AlignBox = new QComboBox(ElementGroup);
    AlignBox->setObjectName(QStringLiteral("AlignBox"));
    AlignBox->addItems({QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")});
    addRow(form, QStringLiteral("Alignment:"), AlignBox);
    auto* flagsRow = new QWidget(ElementGroup);
    auto* flagsLayout = new QHBoxLayout(flagsRow);
    flagsLayout->setContentsMargins(0, 0, 0, 0);
    WrapBox = new QCheckBox(QStringLiteral("Wrap"), flagsRow);
    WrapBox->setObjectName(QStringLiteral("WrapBox"));
    FrameBox = new QCheckBox(QStringLiteral("Frame"), flagsRow);
    FrameBox->setObjectName(QStringLiteral("FrameBox"));
    flagsLayout->addWidget(WrapBox);
    flagsLayout->addWidget(FrameBox);
    flagsLayout->addStretch();
    flagsRow->setAccessibleName(QStringLiteral("Wrap and frame"));
    form->addRow(QString(), flagsRow);
    ColorEdit = new ColorButton(QStringLiteral("Black"), ElementGroup);
    ColorEdit->setObjectName(QStringLiteral("ColorEdit"));
    addRow(form, QStringLiteral("Colour:"), ColorEdit);
    FillEdit = new ColorButton(QStringLiteral("None"), ElementGroup);
    FillEdit->setObjectName(QStringLiteral("FillEdit"));
    addRow(form, QStringLiteral("Fill:"), FillEdit);
    PenWidthEdit = millimetres(ElementGroup, 0, 10, QStringLiteral("PenWidthEdit"));
    PenWidthEdit->setSingleStep(0.1);
    // A pen width of 0 is shown as the thin 0.2 mm pen the canvas draws for it.
    PenWidthEdit->setSpecialValueText(QStringLiteral("(thin, 0.2 mm)"));
    addRow(form, QStringLiteral("Pen width:"), PenWidthEdit);
    column->addWidget(ElementGroup);

    // The band.
    BandGroup = new QGroupBox(QStringLiteral("Band"), holder);
    BandGroup->setObjectName(QStringLiteral("BandGroup"));
    auto* bandForm = new QFormLayout(BandGroup);
    bandForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    BandLabel = new QLabel(BandGroup);
    BandLabel->setObjectName(QStringLiteral("BandLabel"));
    BandLabel->setWordWrap(true);
    addRow(bandForm, QStringLiteral("Band:"), BandLabel);
    BandHeightEdit = millimetres(BandGroup, 0, 1000, QStringLiteral("BandHeightEdit"));
    addRow(bandForm, QStringLiteral("Band height:"), BandHeightEdit);
    BandFillEdit = new ColorButton(QStringLiteral("None"), BandGroup);
    BandFillEdit->setObjectName(QStringLiteral("BandFillEdit"));
    addRow(bandForm, QStringLiteral("Band fill:"), BandFillEdit);
    AlternateFillEdit = new ColorButton(QStringLiteral("None"), BandGroup);
    AlternateFillEdit->setObjectName(QStringLiteral("AlternateFillEdit"));
    addRow(bandForm, QStringLiteral("Every 2nd row:"), AlternateFillEdit);
    DatasetBox = new QComboBox(BandGroup);
    DatasetBox->setObjectName(QStringLiteral("DatasetBox"));
    // The offered datasets, by name; updatePanel adds a section's dataset when it is not among
    // them.
    for (const auto& offered : m_setup.offeredDatasets())
        DatasetBox->addItem(offered.first);
    addRow(bandForm, QStringLiteral("Dataset:"), DatasetBox);
    SortEdit = new QLineEdit(BandGroup);
    SortEdit->setObjectName(QStringLiteral("SortEdit"));
    SortEdit->setPlaceholderText(QStringLiteral("as the dataset holds them"));
    addRow(bandForm, QStringLiteral("Sort by:"), SortEdit);
    GroupFieldBox = new QComboBox(BandGroup);
    GroupFieldBox->setObjectName(QStringLiteral("GroupFieldBox"));
    // Only where new calculated fields are allowed may the group be typed freely; otherwise it is
    // chosen from the dataset's fields.
    GroupFieldBox->setEditable(m_setup.UserSettings.testFlag(ReportSetup::NewCalculatedFields));
    GroupFieldBox->setInsertPolicy(QComboBox::NoInsert);
    addRow(bandForm, QStringLiteral("Group by:"), GroupFieldBox);
    column->addWidget(BandGroup);

    // The page.
    ReportGroup = new QGroupBox(QStringLiteral("Report"), holder);
    ReportGroup->setObjectName(QStringLiteral("ReportGroup"));
    auto* reportForm = new QFormLayout(ReportGroup);
    reportForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    TitleEdit = new QLineEdit(ReportGroup);
    TitleEdit->setObjectName(QStringLiteral("TitleEdit"));
    addRow(reportForm, QStringLiteral("Title:"), TitleEdit);
    PaperBox = new QComboBox(ReportGroup);
    PaperBox->setObjectName(QStringLiteral("PaperBox"));
    PaperBox->addItems({QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("A5"),
                        QStringLiteral("Letter"), QStringLiteral("Legal")});
    addRow(reportForm, QStringLiteral("Paper:"), PaperBox);
    OrientationBox = new QComboBox(ReportGroup);
    OrientationBox->setObjectName(QStringLiteral("OrientationBox"));
    OrientationBox->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    addRow(reportForm, QStringLiteral("Orientation:"), OrientationBox);
    const QString marginNames[4] = {QStringLiteral("Left margin:"), QStringLiteral("Top margin:"),
                                    QStringLiteral("Right margin:"),
                                    QStringLiteral("Bottom margin:")};
    const QString marginObjects[4] = {QStringLiteral("MarginLeftEdit"),
                                      QStringLiteral("MarginTopEdit"),
                                      QStringLiteral("MarginRightEdit"),
                                      QStringLiteral("MarginBottomEdit")};
    for (int i = 0; i < 4; ++i) {
        MarginEdits[i] = millimetres(ReportGroup, 0, 100, marginObjects[i]);
        addRow(reportForm, marginNames[i], MarginEdits[i]);
    }
    ReportFontBox = new QComboBox(ReportGroup);
    ReportFontBox->setObjectName(QStringLiteral("ReportFontBox"));
    for (const QString& family : QFontDatabase::families())
        ReportFontBox->addItem(family);
    ReportFontBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ReportFontBox->setMinimumContentsLength(10);
    addRow(reportForm, QStringLiteral("Report font:"), ReportFontBox);
    ReportFontSizeEdit = new QDoubleSpinBox(ReportGroup);
    ReportFontSizeEdit->setObjectName(QStringLiteral("ReportFontSizeEdit"));
    ReportFontSizeEdit->setRange(1, 200);
    ReportFontSizeEdit->setDecimals(1);
    ReportFontSizeEdit->setSuffix(QStringLiteral(" pt"));
    ReportFontSizeEdit->setKeyboardTracking(false);
    addRow(reportForm, QStringLiteral("Font size:"), ReportFontSizeEdit);
    column->addWidget(ReportGroup);
    column->addStretch();
    scroll->setWidget(holder);
    scroll->setMinimumWidth(holder->sizeHint().width() + 20);

    // Edits become undoable changes of every selected element.
    const auto mm = [](double v) { return std::round(v * 1000) / 1000; };
    connect(XEdit, &QDoubleSpinBox::valueChanged, this, [this, mm](double v) {
        // The second argument, "x" here, together with the refs, tags the step for the document;
        // the first is the step's name.
        applyToSelection(QStringLiteral("Left"), QStringLiteral("x"), [&](Element& e) { e.x = mm(v); });
    });
    connect(YEdit, &QDoubleSpinBox::valueChanged, this, [this, mm](double v) {
        applyToSelection(QStringLiteral("Top"), QStringLiteral("y"), [&](Element& e) { e.y = mm(v); });
    });
    connect(WidthEdit, &QDoubleSpinBox::valueChanged, this, [this, mm](double v) {
        applyToSelection(QStringLiteral("Width"), QStringLiteral("w"),
                         [&](Element& e) { e.width = mm(v); });
    });
    connect(HeightEdit, &QDoubleSpinBox::valueChanged, this, [this, mm](double v) {
        applyToSelection(QStringLiteral("Height"), QStringLiteral("h"),
                         [&](Element& e) { e.height = mm(v); });
    });
    // Runs when Enter is pressed or the box loses focus; the change applies only to selected
    // elements of the same kind as the first one.
    connect(ContentEdit, &QLineEdit::editingFinished, this, [this] {
        const QString text = ContentEdit->text();
        const QList<ElementRef> selection = m_canvas->selection();
        if (selection.isEmpty()) return;
        const ElementKind kind = m_document->element(selection.first()).kind;
        const bool needed = kind == ElementKind::Field || kind == ElementKind::Expression ||
                            kind == ElementKind::Image;
        // The box is refilled with the stored text, so the empty entry does not stay visible.
        if (needed && text.trimmed().isEmpty()) {
            // A field, expression or picture without content would make the file unreadable.
            StatusLabel->setText(QStringLiteral("A %1 needs a content; it was left as it was.")
                                     .arg(kindTitle(kind).toLower()));
            updatePanel();
            return;
        }
        // Fields, picture fields and expressions are read as expressions when the report runs;
        // a faulty one is kept in the box to be put right, not taken into the report.
        const bool parsed = kind == ElementKind::Field || kind == ElementKind::Expression ||
                            (kind == ElementKind::Image && !m_document->element(selection.first()).file);
        if (parsed) {
            QString error;
            // The parsed expression is thrown away; only the error matters here.
            report::Expression::parse(text, &error);
            if (!error.isEmpty()) {
                // The text stays in the box for correction; the element keeps its old content.
                StatusLabel->setText(QStringLiteral("Not taken: %1").arg(error));
                return;
            }
        }
        // The step is named after the content label: "Field:" gives "Field".
        applyToSelection(ContentLabel->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')),
                         QString(), [&](Element& e) {
                             if (e.kind == kind) e.text = text;
                         });
    });
    connect(FromFileBox, &QCheckBox::toggled, this, [this](bool on) {
        applyToSelection(QStringLiteral("Picture source"), QString(), [&](Element& e) {
            // Only pictures have a source; other selected elements are left as they are.
            if (e.kind == ElementKind::Image) e.file = on;
        });
    });
    // activated comes only from the user, never from updatePanel's setCurrentIndex; an empty
    // family puts the elements back on the report font.
    connect(FontBox, &QComboBox::activated, this, [this] {
        const QString family = FontBox->currentData().toString();
        applyToSelection(QStringLiteral("Font"), QString(), [&](Element& e) { e.font = family; });
    });
    connect(FontSizeEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        applyToSelection(QStringLiteral("Font size"), QStringLiteral("size"),
                         [&](Element& e) { e.fontSize = v; });
    });
    connect(BoldBox, &QCheckBox::toggled, this, [this](bool on) {
        applyToSelection(QStringLiteral("Bold"), QString(), [&](Element& e) { e.bold = on; });
    });
    connect(ItalicBox, &QCheckBox::toggled, this, [this](bool on) {
        applyToSelection(QStringLiteral("Italic"), QString(), [&](Element& e) { e.italic = on; });
    });
    // The combo's rows are in the order of Align, so the row number is the alignment.
    connect(AlignBox, &QComboBox::activated, this, [this](int index) {
        applyToSelection(QStringLiteral("Alignment"), QString(),
                         [&](Element& e) { e.align = Align(index); });
    });
    connect(WrapBox, &QCheckBox::toggled, this, [this](bool on) {
        applyToSelection(QStringLiteral("Wrap"), QString(), [&](Element& e) { e.wrap = on; });
    });
    connect(FrameBox, &QCheckBox::toggled, this, [this](bool on) {
        applyToSelection(QStringLiteral("Frame"), QString(), [&](Element& e) { e.frame = on; });
    });
    connect(ColorEdit, &ColorButton::colorChosen, this, [this](const QColor& c) {
        applyToSelection(QStringLiteral("Colour"), QString(), [&](Element& e) { e.color = c; });
    });
    connect(FillEdit, &ColorButton::colorChosen, this, [this](const QColor& c) {
        applyToSelection(QStringLiteral("Fill"), QString(), [&](Element& e) { e.fill = c; });
    });
    connect(PenWidthEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        applyToSelection(QStringLiteral("Pen width"), QStringLiteral("pen"),
                         [&](Element& e) { e.penWidth = v; });
    });

    connect(BandHeightEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // This edit does not pass through editBand, so it checks the guard itself.
        if (m_updating) return;
        m_document->setBandHeight(m_canvas->currentBand(), v);
    });
    connect(BandFillEdit, &ColorButton::colorChosen, this, [this](const QColor& c) {
        editBand(QStringLiteral("Band fill"), [&](Band& b) { b.fill = c; });
    });
    connect(AlternateFillEdit, &ColorButton::colorChosen, this, [this](const QColor& c) {
        editBand(QStringLiteral("Band fill"), [&](Band& b) { b.alternateFill = c; });
    });
    connect(DatasetBox, &QComboBox::activated, this, [this] {
        const BandRef band = m_canvas->currentBand();
        // Bands outside a section have a section of -1 and no dataset to change; the section's
        // sort is passed on unchanged.
        if (band.section < 0) return;
        m_document->setSection(band.section, DatasetBox->currentText(),
                               m_document->report().sections[band.section].sort);
    });
    connect(SortEdit, &QLineEdit::editingFinished, this, [this] {
        const BandRef band = m_canvas->currentBand();
        if (m_updating || band.section < 0 || !m_document->isValid(band)) return;
        // The dataset is passed on unchanged; an empty sort leaves the rows as the dataset holds
        // them, as the placeholder says.
        m_document->setSection(band.section, m_document->report().sections[band.section].dataset,
                               SortEdit->text().trimmed());
    });
    const auto groupChosen = [this] {
        const QString group = GroupFieldBox->currentText().trimmed();
        if (m_updating) return;
        // An emptied box is refilled with the band's stored group instead of clearing it.
        if (group.isEmpty()) {
            updatePanel(); // a group band needs its field
            return;
        }
        editBand(QStringLiteral("Group"), [&](Band& b) {
            // Only group headers and footers keep a group field.
            if (b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter) b.group = group;
        });
    };
    connect(GroupFieldBox, &QComboBox::activated, this, groupChosen);
    // The line edit exists only when the box is editable, so typed groups are taken only then.
    if (GroupFieldBox->lineEdit())
        connect(GroupFieldBox->lineEdit(), &QLineEdit::editingFinished, this, groupChosen);

    connect(TitleEdit, &QLineEdit::editingFinished, this, [this] {
        const QString title = TitleEdit->text();
        editReport([&](ReportTemplate& r) { r.title = title; });
    });
    connect(PaperBox, &QComboBox::activated, this, [this] {
        const QString paper = PaperBox->currentText();
        editReport([&](ReportTemplate& r) { r.paper = paper; });
    });
    connect(OrientationBox, &QComboBox::activated, this, [this](int index) {
        editReport([&](ReportTemplate& r) { r.landscape = index == 1; });
    });
    for (int i = 0; i < 4; ++i) {
        connect(MarginEdits[i], &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
            editReport([&](ReportTemplate& r) {
                // The margin boxes are in the order left, top, right, bottom, as their labels are.
                double* margins[4] = {&r.marginLeft, &r.marginTop, &r.marginRight,
                                      &r.marginBottom};
                *margins[i] = v;
            });
        });
    }
    connect(ReportFontBox, &QComboBox::activated, this, [this] {
        const QString family = ReportFontBox->currentText();
        editReport([&](ReportTemplate& r) { r.font = family; });
    });
    connect(ReportFontSizeEdit, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        editReport([&](ReportTemplate& r) { r.fontSize = v; });
    });
    return scroll;
}

void ReportDesigner::fillFieldList()
{
    // The datasets the template uses come first, opened; the others follow, closed.
    const QString xml = QString::fromUtf8(saveTemplate(m_document->report()));
    const auto used = [&xml](const QString& name) {
        return xml.contains(QStringLiteral("\"%1\"").arg(name), Qt::CaseInsensitive) ||
               xml.contains(name + QLatin1Char('.'), Qt::CaseInsensitive);
    };
    auto offered = m_setup.offeredDatasets();
    // Used datasets move to the front; within each group the offered order is kept.
    std::stable_partition(offered.begin(), offered.end(),
                          [&](const auto& entry) { return used(entry.first); });
    m_fields->clear();
    for (const auto& [name, dataset] : offered) {
        auto* top = new QTreeWidgetItem(m_fields, {name});
        // Dataset rows can be clicked but not selected or dragged; only their fields start drags.
        top->setFlags(Qt::ItemIsEnabled);
        if (dataset)
            for (const QString& field : dataset->fieldNames())
                new QTreeWidgetItem(top, {field});
        // Used datasets are opened, and so is a lone dataset even when unused.
        top->setExpanded(used(name) || offered.size() == 1);
    }
}

// A new element of the given kind with its default size and content. A band in a section offers
// that section's first field, and for pictures the first field whose name contains "PICTURE";
// elsewhere a field is named "dataset.field" from the first offered dataset, or "FIELD" when there
// is none.
Element ReportDesigner::defaultElement(ElementKind kind, BandRef band) const
{
    Element e;
    e.kind = kind;
    const QString dataset = m_document->datasetOf(band);
    QString firstField;
    QString pictureField;
    if (!dataset.isEmpty()) {
        const QStringList fields = m_setup.fieldNamesOf(dataset);
        if (!fields.isEmpty()) firstField = fields.first();
        for (const QString& f : fields)
            if (pictureField.isEmpty() && f.contains(QStringLiteral("PICTURE"), Qt::CaseInsensitive))
                pictureField = f;
    } else {
        const auto offered = m_setup.offeredDatasets();
        if (!offered.isEmpty() && offered.first().second &&
            offered.first().second->fieldCount() > 0)
            firstField = offered.first().first + QLatin1Char('.') +
                         offered.first().second->fieldNames().first();
    }
    switch (kind) {
    case ElementKind::Text:
        e.width = 30, e.height = 5, e.text = QStringLiteral("Text");
        break;
    case ElementKind::Field:
        e.width = 35, e.height = 5;
        e.text = firstField.isEmpty() ? QStringLiteral("FIELD") : firstField;
        break;
    case ElementKind::Expression:
        e.width = 40, e.height = 5, e.text = QStringLiteral("count()");
        break;
    case ElementKind::Image:
        e.width = 30, e.height = 20;
        // Without a picture field the new image reads a file, "logo.png".
        if (pictureField.isEmpty()) {
            e.file = true;
            e.text = QStringLiteral("logo.png");
        } else {
            e.text = pictureField;
        }
        break;
    case ElementKind::Line:
        e.width = 50, e.height = 0;
        break;
    case ElementKind::Box:
        e.width = 40, e.height = 15;
        break;
    case ElementKind::PageNumber:
    case ElementKind::PageCount:
        e.width = 15, e.height = 5;
        break;
    case ElementKind::Date:
        e.width = 25, e.height = 5;
        break;
    }
    return e;
}

ElementRef ReportDesigner::placeElement(ElementKind kind, BandRef band, const QPointF& inBand)
{
    // An unknown band places nothing and returns the empty ref.
    if (!m_document->isValid(band)) return {};
    Element e = defaultElement(kind, band);
    e.x = inBand.x();
    // As with a dropped field, the top is clamped so the element ends inside the band and never
    // above it.
    e.y = std::max(0.0, std::min(inBand.y(), m_document->band(band).height - e.height));
    const ElementRef added =
        m_document->addElement(band, e, QStringLiteral("Add %1").arg(kindTitle(kind).toLower()));
    m_canvas->setCurrentBand(band);
    m_canvas->setSelection({added});
    // A new text or field is named at once.
    if (kind == ElementKind::Text || kind == ElementKind::Field ||
        kind == ElementKind::Expression) {
        // The content box gets focus with its text selected, so typing replaces the default at
        // once.
        ContentEdit->setFocus();
        ContentEdit->selectAll();
    }
    return added;
}

// Applies one change to a copy of every selected element and hands all of them to the document as
// one step. With a property name, the tag is that name and the refs, e.g. "x 0/1/2 0/1/3 ";
// without one, the tag is empty.
void ReportDesigner::applyToSelection(const QString& text, const QString& property,
                                      const std::function<void(Element&)>& edit)
{
    if (m_updating) return;
    const QList<ElementRef> selection = m_canvas->selection();
    if (selection.isEmpty()) return;
    QList<Element> values;
    QString tag;
    for (const ElementRef& ref : selection) {
        Element e = m_document->element(ref);
        edit(e);
        values.append(e);
        tag += QStringLiteral("%1/%2/%3 ").arg(ref.band.section).arg(ref.band.index).arg(ref.index);
    }
    m_document->setElements(selection, values, text,
                            property.isEmpty() ? QString() : property + QLatin1Char(' ') + tag);
}

// Copies the current band, changes it and stores it back as one step; without a valid current band
// nothing happens.
void ReportDesigner::editBand(const QString& text, const std::function<void(Band&)>& edit)
{
    if (m_updating) return;
    const BandRef ref = m_canvas->currentBand();
    if (!m_document->isValid(ref)) return;
    Band b = m_document->band(ref);
    edit(b);
    m_document->setBand(ref, b, text);
}

// Copies the whole template, changes it and stores it back as one "Page set-up" step.
void ReportDesigner::editReport(const std::function<void(ReportTemplate&)>& edit)
{
    if (m_updating) return;
    ReportTemplate r = m_document->report();
    edit(r);
    m_document->setReport(r, QStringLiteral("Page set-up"));
}

void ReportDesigner::updatePanel()
{
    // Raised while controls are filled, so their change signals are dropped by the edit handlers;
    // it must be lowered at the end.
    m_updating = true;
    const QList<ElementRef> selection = m_canvas->selection();
    const bool calculated = m_setup.UserSettings.testFlag(ReportSetup::NewCalculatedFields);
    ElementGroup->setEnabled(!selection.isEmpty());
    if (!selection.isEmpty()) {
        // With several elements selected, the panel shows the first one; an edit then applies to
        // all of them.
        const Element& e = m_document->element(selection.first());
        KindLabel->setText(selection.size() == 1
                               ? kindTitle(e.kind)
                               : QStringLiteral("%1 (and %2 more)")
                                     .arg(kindTitle(e.kind))
                                     .arg(selection.size() - 1));
        XEdit->setValue(e.x);
        YEdit->setValue(e.y);
        WidthEdit->setValue(e.width);
        HeightEdit->setValue(e.height);
        QString contentLabel = QStringLiteral("Content:");
        bool hasContent = true;
        switch (e.kind) {
        case ElementKind::Text: contentLabel = QStringLiteral("Text:"); break;
        case ElementKind::Field: contentLabel = QStringLiteral("Field:"); break;
        case ElementKind::Expression: contentLabel = QStringLiteral("Expression:"); break;
        case ElementKind::Image:
            contentLabel = e.file ? QStringLiteral("File:") : QStringLiteral("Field:");
            break;
        case ElementKind::Date: contentLabel = QStringLiteral("Format:"); break;
        default: hasContent = false; break;
        }
        ContentLabel->setText(contentLabel);
        // Screen readers hear the current label, e.g. "Expression", without its colon.
        ContentEdit->setAccessibleName(QString(contentLabel).remove(QLatin1Char('&')).remove(
            QLatin1Char(':')));
        ContentEdit->setText(e.text);
        ContentEdit->setCursorPosition(0);
        ContentEdit->setEnabled(hasContent);
        ContentEdit->setPlaceholderText(e.kind == ElementKind::Date
                                            ? QStringLiteral("dd.MM.yyyy; empty: the short date")
                                            : QString());
        // Expressions are calculated fields: only where the component allows them.
        ContentEdit->setReadOnly(e.kind == ElementKind::Expression && !calculated);
        FromFileBox->setVisible(e.kind == ElementKind::Image);
        FromFileBox->setChecked(e.file);
        // Font, size, style, alignment and wrapping matter only to elements that print text.
        const bool text = e.kind != ElementKind::Line && e.kind != ElementKind::Box &&
                          e.kind != ElementKind::Image;
        for (QWidget* w : {static_cast<QWidget*>(FontBox), static_cast<QWidget*>(FontSizeEdit),
                           static_cast<QWidget*>(BoldBox), static_cast<QWidget*>(ItalicBox),
                           static_cast<QWidget*>(AlignBox), static_cast<QWidget*>(WrapBox)})
            w->setEnabled(text);
        // An empty font selects "(report font)"; a family the system lacks is added to the list so
        // the element's font still shows.
        const int font = e.font.isEmpty() ? 0 : FontBox->findData(e.font);
        if (font < 0) FontBox->addItem(e.font, e.font);
        FontBox->setCurrentIndex(font < 0 ? FontBox->count() - 1 : font);
        FontSizeEdit->setValue(e.fontSize);
        BoldBox->setChecked(e.bold);
        ItalicBox->setChecked(e.italic);
        AlignBox->setCurrentIndex(int(e.align));
        WrapBox->setChecked(e.wrap);
        FrameBox->setChecked(e.frame);
        FrameBox->setEnabled(e.kind != ElementKind::Line);
        ColorEdit->setColor(e.color);
        FillEdit->setColor(e.fill);
        // Lines and pictures have no fill.
        FillEdit->setEnabled(e.kind != ElementKind::Line && e.kind != ElementKind::Image);
        PenWidthEdit->setValue(e.penWidth);
    } else {
        KindLabel->setText(QStringLiteral("nothing selected"));
        ContentEdit->clear();
    }

    const BandRef band = m_canvas->currentBand();
    const bool haveBand = m_document->isValid(band);
    const bool blocks = m_setup.UserSettings.testFlag(ReportSetup::BlockEditing);
    BandGroup->setEnabled(haveBand);
    if (haveBand) {
        const Band& b = m_document->band(band);
        BandLabel->setText(m_document->caption(band));
        BandHeightEdit->setValue(b.height);
        // Band height and dataset follow the block-editing permission, the sort the SQL-editing
        // one.
        BandHeightEdit->setEnabled(blocks);
        BandFillEdit->setColor(b.fill);
        AlternateFillEdit->setColor(b.alternateFill);
        AlternateFillEdit->setEnabled(b.kind == BandKind::Detail);
        const bool inSection = band.section >= 0;
        const QString dataset = m_document->datasetOf(band);
        DatasetBox->setEnabled(inSection && blocks);
        // A section whose dataset is not offered gets it added, so the box shows the truth instead
        // of another dataset.
        if (inSection && DatasetBox->findText(dataset, Qt::MatchFixedString) < 0)
            DatasetBox->addItem(dataset);
        DatasetBox->setCurrentIndex(inSection ? DatasetBox->findText(dataset, Qt::MatchFixedString)
                                              : -1);
        SortEdit->setEnabled(inSection && m_setup.UserSettings.testFlag(ReportSetup::SqlEditing));
        SortEdit->setText(inSection ? m_document->report().sections[band.section].sort : QString());
        const bool group = b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter;
        GroupFieldBox->setEnabled(group && blocks);
        GroupFieldBox->clear();
        if (group) {
            GroupFieldBox->addItems(m_setup.fieldNamesOf(dataset));
            const int at = GroupFieldBox->findText(b.group, Qt::MatchFixedString);
            // A group field the dataset does not list is added so it stays visible.
            if (at < 0) GroupFieldBox->addItem(b.group);
            GroupFieldBox->setCurrentIndex(at < 0 ? GroupFieldBox->count() - 1 : at);
        }
    } else {
        BandLabel->setText(QStringLiteral("no band chosen"));
        DatasetBox->setCurrentIndex(-1);
        SortEdit->clear();
        GroupFieldBox->clear();
    }

    const ReportTemplate& r = m_document->report();
    TitleEdit->setText(r.title);
    TitleEdit->setCursorPosition(0);
    // An unknown paper name shows as the first entry, A4.
    PaperBox->setCurrentIndex(std::max(0, PaperBox->findText(r.paper)));
    OrientationBox->setCurrentIndex(r.landscape ? 1 : 0);
    const double margins[4] = {r.marginLeft, r.marginTop, r.marginRight, r.marginBottom};
    for (int i = 0; i < 4; ++i)
        MarginEdits[i]->setValue(margins[i]);
    // A report font missing from the system's families is added so it is still shown.
    if (ReportFontBox->findText(r.font) < 0) ReportFontBox->addItem(r.font);
    ReportFontBox->setCurrentIndex(ReportFontBox->findText(r.font));
    ReportFontSizeEdit->setValue(r.fontSize);
    m_updating = false;
}

void ReportDesigner::updateActions()
{
    const bool selected = !m_canvas->selection().isEmpty();
    // Aligning and matching sizes need at least two elements: the first is the anchor.
    const bool several = m_canvas->selection().size() > 1;
    CutAction->setEnabled(selected);
    CopyAction->setEnabled(selected);
    DeleteAction->setEnabled(selected);
    for (QAction* a : {AlignLeftAction, AlignRightAction, AlignTopAction, AlignBottomAction,
                       SameWidthAction, SameHeightAction})
        a->setEnabled(several);
    const BandRef band = m_canvas->currentBand();
    const bool blocks = m_setup.UserSettings.testFlag(ReportSetup::BlockEditing);
    RemoveBandAction->setEnabled(blocks && m_document->isValid(band));
    for (auto it = m_bandActions.begin(); it != m_bandActions.end(); ++it) {
        const BandKind kind = BandKind(it.key());
        // Bands can be added only with block editing and where the document allows that kind next
        // to the current band; a new section also needs a dataset to print.
        bool possible = blocks && m_document->canAddBand(kind, band);
        if (kind == BandKind::Detail) possible = possible && DatasetBox->count() > 0;
        it.value()->setEnabled(possible);
    }
    AddBandMenu->setEnabled(blocks);
    const bool calculated = m_setup.UserSettings.testFlag(ReportSetup::NewCalculatedFields);
    // Expressions are calculated fields, allowed only with NewCalculatedFields.
    m_palette.value(int(ElementKind::Expression))->setEnabled(calculated);
    HelpAction->setEnabled(!m_setup.HelpFile.isEmpty());
    SaveAction->setEnabled(true);

    QString status;
    // E.g. "Detail   2 selected   (changed)", trimmed when parts are missing.
    if (m_document->isValid(band)) status = m_document->caption(band);
    if (selected)
        status += QStringLiteral("   %1 selected").arg(m_canvas->selection().size());
    if (m_document->isModified()) status += QStringLiteral("   (changed)");
    StatusLabel->setText(status.trimmed());
}

void ReportDesigner::updateTitle()
{
    setWindowTitle(m_name.isEmpty() ? QStringLiteral("New report") : m_name);
}

void ReportDesigner::copySelection()
{
    const QList<ElementRef> selection = m_canvas->selection();
    if (selection.isEmpty()) return;
    QList<Element> elements;
    for (const ElementRef& ref : selection)
        elements.append(m_document->element(ref));
    // The elements go to the clipboard as XML in the designer's own format, and the same XML as
    // text.
    auto* data = new QMimeData;
    const QByteArray xml = elementsToXml(elements);
    data->setData(ElementsMimeType, xml);
    data->setText(QString::fromUtf8(xml));
    QApplication::clipboard()->setMimeData(data);
}

void ReportDesigner::paste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(ElementsMimeType)) return;
    QList<Element> elements = elementsFromXml(data->data(ElementsMimeType));
    BandRef band = m_canvas->currentBand();
    // Without a current band the copies go to the first selected element's band; with neither,
    // nothing is pasted.
    if (!m_document->isValid(band) && !m_canvas->selection().isEmpty())
        band = m_canvas->selection().first().band;
    if (!m_document->isValid(band) || elements.isEmpty()) return;
    // Pasted over the originals, the copies move off by two grid steps so both can be seen.
    bool covers = false;
    for (const Element& e : elements)
        for (const Element& there : m_document->band(band).elements)
            if (qFuzzyCompare(e.x + 1, there.x + 1) && qFuzzyCompare(e.y + 1, there.y + 1))
                covers = true;
    if (covers)
        for (Element& e : elements) {
            // With a 2.5 mm grid the copies move 5 mm right and down.
            e.x += 2 * m_canvas->grid;
            e.y += 2 * m_canvas->grid;
        }
    m_canvas->setSelection(m_document->addElements(band, elements, QStringLiteral("Paste")));
}

void ReportDesigner::removeSelection()
{
    const QList<ElementRef> selection = m_canvas->selection();
    if (selection.isEmpty()) return;
    // The selection is cleared first, so the rebuild after the removal finds no refs to removed
    // elements.
    m_canvas->setSelection({});
    m_document->removeElements(selection, QStringLiteral("Delete"));
}

// 0 left, 1 right, 2 top, 3 bottom edges on the first chosen element; 4 width, 5 height.
void ReportDesigner::align(int how)
{
    const QList<ElementRef> selection = m_canvas->selection();
    if (selection.size() < 2) return;
    // Edges are compared on the page, normalized, so lines with negative extents align by the
    // edges they show and elements in different bands line up on the page.
    const QRectF anchor = m_document->canvasRect(selection.first()).normalized();
    const Element& first = m_document->element(selection.first());
    QList<Element> values;
    for (const ElementRef& ref : selection) {
        Element e = m_document->element(ref);
        const QRectF rect = m_document->canvasRect(ref).normalized();
        switch (how) {
        case 0: e.x += anchor.left() - rect.left(); break;
        case 1: e.x += anchor.right() - rect.right(); break;
        case 2: e.y += anchor.top() - rect.top(); break;
        case 3: e.y += anchor.bottom() - rect.bottom(); break;
        case 4: e.width = first.width; break;
        case 5: e.height = first.height; break;
        }
        // Positions stay at 0 or more and are rounded to thousandths of a millimetre.
        e.x = std::max(0.0, std::round(e.x * 1000) / 1000);
        e.y = std::max(0.0, std::round(e.y * 1000) / 1000);
        values.append(e);
    }
    static const char* names[] = {"Align left", "Align right", "Align top", "Align bottom",
                                  "Same width", "Same height"};
    m_document->setElements(selection, values, QLatin1String(names[how]));
}

void ReportDesigner::addBand(BandKind kind)
{
    // The new band goes next to the current one, as the document places it.
    const BandRef near = m_canvas->currentBand();
    QString detail;
    if (kind == BandKind::Detail) {
        // A dataset no section prints yet, or the first one offered.
        QStringList used;
        for (const Section& s : m_document->report().sections)
            used << s.dataset.toLower();
        // The first dataset in the box that no section prints yet, compared without regard to
        // letter case; when all are used, the first one.
        for (int i = 0; i < DatasetBox->count() && detail.isEmpty(); ++i)
            if (!used.contains(DatasetBox->itemText(i).toLower())) detail = DatasetBox->itemText(i);
        if (detail.isEmpty() && DatasetBox->count() > 0) detail = DatasetBox->itemText(0);
    } else if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter) {
        // Grouped by the first field of the section's dataset until the user picks another.
        const QStringList fields = m_setup.fieldNamesOf(m_document->datasetOf(near));
        // With no fields known, the group is "1".
        detail = fields.isEmpty() ? QStringLiteral("1") : fields.first();
        for (const Band& b : m_document->report().sections.value(near.section).bands)
            if ((b.kind == BandKind::GroupHeader || b.kind == BandKind::GroupFooter) &&
                kind != b.kind)
                detail = b.group; // the partner of an existing group band
    }
    const BandRef added = m_document->addBand(kind, near, detail);
    // The new band becomes current, so its properties show at once.
    if (added.isValid()) m_canvas->setCurrentBand(added);
}

bool ReportDesigner::load(const QString& path)
{
    const LoadResult loaded = loadTemplateFile(path);
    if (!loaded.ok) {
        // A file that cannot be read leaves an empty report in the designer and returns false; the
        // caller keeps the file from being overwritten.
        ui::showMessage(this,
                        QStringLiteral("Report file %1 cannot be read: %2").arg(path, loaded.error));
        m_document->reset({});
        return false;
    }
    // Selection and current band are cleared before the document is replaced, so the canvas holds
    // no refs into the old template.
    m_canvas->setSelection({});
    m_canvas->setCurrentBand({});
    m_document->reset(loaded.report);
    m_path = path;
    // The new template may use other datasets, so the field list is sorted again.
    fillFieldList();
    return true;
}

QString ReportDesigner::fileFilter() const
{
    // The component's filter, with the patterns in both letter cases for case-sensitive
    // file systems: "Reports|*.QR2" offers *.QR2 and *.qr2.
    const QString filter = m_setup.Filter;
    // A filter without "|" has no patterns to add and is used as it is.
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0) return filter;
    QStringList patterns = filter.mid(bar + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // A copy is walked because patterns grows inside the loop.
    for (const QString& p : QStringList(patterns)) {
        for (const QString& other : {p.toLower(), p.toUpper()})
            if (!patterns.contains(other)) patterns.append(other);
    }
    return filter.left(bar) + QLatin1Char('|') + patterns.join(QLatin1Char(';'));
}

bool ReportDesigner::writeTo(const QString& path)
{
    QString error;
    if (!saveTemplateFile(m_document->report(), path, &error)) {
        ui::showMessage(this, QStringLiteral("The report could not be saved: %1").arg(error));
        return false;
    }
    m_path = path;
    // The document is no longer modified, so maybeSave stops asking and the status loses
    // "(changed)".
    m_document->markSaved();
    updateActions();
    return true;
}

bool ReportDesigner::save()
{
    // A new report, or one whose file could not be read, has no path, so Save asks for one.
    if (m_path.isEmpty()) return saveAs();
    return writeTo(m_path);
}

bool ReportDesigner::saveAs()
{
    QString suffix = m_setup.DefaultExtension;
    // E.g. ".QR2" becomes "QR2" for the dialog.
    if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
    const QString directory =
        m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
    const QString path = ui::chooseSaveFile(this, QStringLiteral("Save Report As"), fileFilter(),
                                            directory, suffix);
    if (path.isEmpty()) return false;
    QString chosen = path;
    // A chosen name without a suffix gets the component's extension, e.g. "monthly" becomes
    // "monthly.QR2".
    if (!suffix.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + suffix;
    if (!writeTo(chosen)) return false;
    // The window name changes only after the file was written.
    m_name = chosen;
    updateTitle();
    return true;
}

bool ReportDesigner::maybeSave()
{
    if (!m_document->isModified()) return true;
    // True means the caller may go on: nothing to save, changes discarded, or saved; false when
    // the user cancels or the save fails or is cancelled.
    const QString name = m_name.isEmpty() ? QStringLiteral("New report") : m_name;
    const QMessageBox::StandardButton answer =
        ui::askYesNoCancel(this, QStringLiteral("Save changes to %1?").arg(name));
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::No) return true;
    return save();
}

void ReportDesigner::newReport()
{
    // Discarding starts from an empty template with no file or name, so the next Save asks where
    // to put it.
    if (!maybeSave()) return;
    m_canvas->setSelection({});
    m_canvas->setCurrentBand({});
    m_document->reset({});
    m_path.clear();
    m_name.clear();
    updateTitle();
}

void ReportDesigner::openReport()
{
    if (!maybeSave()) return;
    // The open dialog starts in the current template's folder.
    const QString directory = m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
    const QString path =
        ui::chooseFile(this, QStringLiteral("Open Report"), fileFilter(), directory);
    if (path.isEmpty()) return;
    // A file that cannot be read leaves an empty report with no path or name, so nothing is
    // written over it.
    if (load(path)) {
        m_name = path;
    } else {
        m_path.clear();
        m_name.clear();
    }
    updateTitle();
}

void ReportDesigner::preview()
{
    // The preview runs the template as it is in the designer, saved or not, over the component's
    // datasets.
    auto renderer = std::make_unique<Renderer>(m_document->report(), m_setup.offeredDatasets());
    renderer->picturePath = m_setup.PicturePath;
    if (!m_path.isEmpty())
        renderer->templateFolder = QFileInfo(m_path).absolutePath() + QLatin1Char('/');
    QString error;
    if (!renderer->prepare(&error)) {
        ui::showMessage(this, QStringLiteral("The report cannot be run: %1").arg(error));
        return;
    }
    ReportPreview window(std::move(renderer),
                         m_name.isEmpty() ? QStringLiteral("New report") : m_name,
                         m_setup.UsePrinterSettings, this);
    window.setWindowModality(Qt::ApplicationModal);
    // Queued so the signal arrives once exec has shown the window and started its loop; the window
    // lives on this stack frame until exec returns.
    QMetaObject::invokeMethod(
        this, [this, &window] { emit previewShown(&window); }, Qt::QueuedConnection);
    window.exec();
}

void ReportDesigner::reject()
{
    // Escape and closing both pass here, so unsaved changes are offered for saving and Cancel
    // keeps the designer open.
    if (!maybeSave()) return;
    QDialog::reject();
}

} // namespace corvane

#include "reports/designer/DesignerCanvas.h"

#include "reports/designer/BandItem.h"
#include "reports/designer/CanvasPainting.h"
#include "reports/designer/ElementItem.h"

#include <QDragEnterEvent>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace corvane {

using namespace report;
using designer::BandItem;
using designer::ElementItem;

DesignerCanvas::DesignerCanvas(ReportDocument* document, QWidget* parent)
    : QGraphicsView(parent), m_document(document), m_scene(new QGraphicsScene(this))
{
    setObjectName(QStringLiteral("DesignerCanvas"));
    setAccessibleName(QStringLiteral("Report page"));
    viewport()->setAccessibleName(QStringLiteral("Report page"));
    setScene(m_scene);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundBrush(QColor(128, 128, 128));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setRenderHint(QPainter::Antialiasing);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    connect(m_document, &ReportDocument::changed, this, &DesignerCanvas::rebuild);
    setZoom(1.0);
    rebuild();
}

double DesignerCanvas::pixelsPerMm() const
{
    return logicalDpiX() / 25.4 * m_zoom;
}

void DesignerCanvas::setZoom(double zoom)
{
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    const double k = logicalDpiX() / 25.4 * m_zoom;
    const double ky = logicalDpiY() / 25.4 * m_zoom;
    setTransform(QTransform::fromScale(k, ky));
    updateSelectionMarks();
    emit viewChanged();
}

void DesignerCanvas::scrollContentsBy(int dx, int dy)
{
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
    if (hasFocus() && !m_itemRefs.isEmpty()) {
        qsizetype at = m_selection.isEmpty() ? (next ? -1 : m_itemRefs.size())
                                             : m_itemRefs.indexOf(m_selection.first());
        at += next ? 1 : -1;
        if (at >= 0 && at < m_itemRefs.size()) {
            setSelection({m_itemRefs[at]});
            ensureVisible(m_document->canvasRect(m_itemRefs[at]).normalized(), 20, 20);
            return true;
        }
        setSelection({});
    }
    return QGraphicsView::focusNextPrevChild(next);
}

void DesignerCanvas::rebuild()
{
    m_rubber = nullptr;
    m_guide = nullptr;
    m_scene->clear();
    m_items.clear();
    m_itemRefs.clear();
    const ReportTemplate& r = m_document->report();
    const QSizeF page = m_document->pageSize();
    const double used = r.marginTop + m_document->bandsHeight() + r.marginBottom;
    const double height = std::max(page.height(), used);
    m_scene->setSceneRect(-10, -8, page.width() + 20, height + 16);

    if (!m_document->isValid(m_band)) m_band = {};
    QList<ElementRef> kept;
    for (const ElementRef& ref : m_selection)
        if (m_document->isValid(ref)) kept.append(ref);
    const bool selectionLost = kept.size() != m_selection.size();
    m_selection = kept;

    double top = r.marginTop;
    for (const BandRef& b : m_document->bandsInOrder()) {
        const Band& band = m_document->band(b);
        auto* item =
            new BandItem(QRectF(r.marginLeft, top, m_document->printableWidth(), band.height),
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
    for (const BandRef& b : m_document->bandsInOrder()) {
        for (const ElementRef& ref : m_document->elementsOf(b)) {
            auto* item = new ElementItem(m_document->element(ref), m_document->canvasRect(ref), r);
            m_scene->addItem(item);
            m_items.insert(int(m_itemRefs.size()), item);
            m_itemRefs.append(ref);
        }
    }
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

void DesignerCanvas::updateSelectionMarks()
{
    const double handle = 7 / pixelsPerMm();
    for (int i = 0; i < m_itemRefs.size(); ++i)
        m_items.value(i)->setSelectedMark(m_selection.contains(m_itemRefs[i]), handle);
}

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
        description =
            QStringLiteral("%1 %2 in %3, left %4 mm, top %5 mm")
                .arg(elementKindName(e.kind), e.text, m_document->caption(valid.first().band))
                .arg(e.x)
                .arg(e.y);
        if (valid.size() > 1) description += QStringLiteral(", and %1 more").arg(valid.size() - 1);
    }
    setAccessibleDescription(description);
    if (!valid.isEmpty() && valid.first().band != m_band) {
        m_band = valid.first().band;
        rebuild();
        emit currentBandChanged();
    }
    updateSelectionMarks();
    emit selectionChanged();
}

void DesignerCanvas::setCurrentBand(BandRef band)
{
    if (band == m_band) return;
    m_band = m_document->isValid(band) ? band : BandRef{};
    rebuild();
    emit currentBandChanged();
}

void DesignerCanvas::startPlacing()
{
    m_mode = Mode::Place;
    viewport()->setCursor(Qt::CrossCursor);
}

void DesignerCanvas::stopPlacing()
{
    if (m_mode == Mode::Place) m_mode = Mode::None;
    viewport()->unsetCursor();
}

double DesignerCanvas::snapped(double value) const
{
    return snapToGrid ? ReportDocument::snap(value, grid) : std::round(value * 100) / 100;
}

BandRef DesignerCanvas::bandAtPage(const QPointF& page, QPointF* inBand) const
{
    const BandRef band = m_document->bandAt(page.y());
    if (band.isValid() && inBand) {
        const ReportTemplate& r = m_document->report();
        *inBand =
            QPointF(page.x() - r.marginLeft, page.y() - r.marginTop - m_document->bandTop(band));
    }
    return band;
}

ElementRef DesignerCanvas::elementAt(const QPointF& page) const
{
    const double slack = 3 / pixelsPerMm();
    for (int i = int(m_itemRefs.size()) - 1; i >= 0; --i) {
        const ElementRef& ref = m_itemRefs[i];
        QRectF rect = m_document->canvasRect(ref).normalized();
        if (rect.width() < slack * 2 || rect.height() < slack * 2)
            rect.adjust(-slack, -slack, slack, slack);
        if (rect.contains(page)) return ref;
    }
    return {};
}

BandRef DesignerCanvas::bandEdgeAt(const QPointF& page) const
{
    if (!bandEditing) return {};
    const ReportTemplate& r = m_document->report();
    const double slack = 4 / pixelsPerMm();
    if (page.x() < r.marginLeft - 6 || page.x() > r.marginLeft + m_document->printableWidth() + 6)
        return {};
    double top = r.marginTop;
    for (const BandRef& b : m_document->bandsInOrder()) {
        top += m_document->band(b).height;
        if (std::abs(page.y() - top) <= slack) return b;
    }
    return {};
}

bool DesignerCanvas::onHandle(const ElementRef& ref, const QPointF& page) const
{
    const QRectF rect = m_document->canvasRect(ref);
    const double h = 5 / pixelsPerMm();
    return QRectF(rect.right() - h, rect.bottom() - h, 2 * h, 2 * h).contains(page);
}

void DesignerCanvas::updateHoverCursor(const QPointF& page)
{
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
    if (m_selection.isEmpty()) return delta;
    const ReportTemplate& r = m_document->report();
    const QRectF first = m_document->canvasRect(m_selection.first());
    const double x = first.left() - r.marginLeft;
    const double newX = std::max(0.0, snapped(x + delta.x()));
    const double pageY = first.top() + delta.y();
    BandRef under = m_document->bandAt(pageY);
    if (!under.isValid()) under = m_selection.first().band;
    const double bandTop = r.marginTop + m_document->bandTop(under);
    const double newY = bandTop + std::max(0.0, snapped(pageY - bandTop));
    return QPointF(newX - x, newY - first.top());
}

void DesignerCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPointF page = mapToScene(event->position().toPoint());
    m_pressPage = page;
    m_lastOffset = {};
    const bool shift = event->modifiers() & Qt::ShiftModifier;

    if (m_mode == Mode::Place) {
        QPointF inBand;
        const BandRef band = bandAtPage(page, &inBand);
        if (band.isValid()) {
            stopPlacing();
            emit placeRequested(band, QPointF(snapped(std::max(0.0, inBand.x())),
                                              snapped(std::max(0.0, inBand.y()))));
        }
        return;
    }
    if (!shift) {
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
        m_guide = m_scene->addLine(QLineF(), QPen(designer::SelectionColor, 0));
        return;
    }
    const ElementRef hit = elementAt(page);
    if (hit.band.isValid()) {
        QList<ElementRef> selection = m_selection;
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
        if (hit.band != m_band) setCurrentBand(hit.band);
        setSelection(selection);
        m_mode = m_selection.contains(hit) ? Mode::Move : Mode::None;
        return;
    }
    const BandRef band = m_document->bandAt(page.y());
    if (band.isValid()) setCurrentBand(band);
    m_rubberAdds = shift;
    if (!shift && !m_selection.isEmpty()) setSelection({});
    m_mode = Mode::Rubber;
    m_rubber =
        m_scene->addRect(QRectF(page, page), QPen(designer::SelectionColor, 0, Qt::DashLine));
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF page = mapToScene(event->position().toPoint());
    const QPointF delta = page - m_pressPage;
    switch (m_mode) {
    case Mode::Move: {
        const QPointF offset = moveOffset(delta);
        m_lastOffset = offset;
        for (int i = 0; i < m_itemRefs.size(); ++i)
            if (m_selection.contains(m_itemRefs[i])) m_items.value(i)->setPos(offset);
        return;
    }
    case Mode::Resize: {
        const QRectF rect = m_document->canvasRect(m_resizing);
        const QRectF bandRect(m_document->report().marginLeft,
                              m_document->report().marginTop + m_document->bandTop(m_resizing.band),
                              0, 0);
        const double right = bandRect.left() + snapped(rect.right() + delta.x() - bandRect.left());
        const double bottom = bandRect.top() + snapped(rect.bottom() + delta.y() - bandRect.top());
        QRectF preview(rect.topLeft(), QPointF(right, bottom));
        const bool line = m_document->element(m_resizing).kind == ElementKind::Line;
        if (!line) {
            preview.setRight(std::max(preview.left() + 1, preview.right()));
            preview.setBottom(std::max(preview.top() + 1, preview.bottom()));
        }
        m_lastOffset = QPointF(preview.width() - rect.width(), preview.height() - rect.height());
        const int i = int(m_itemRefs.indexOf(m_resizing));
        if (i >= 0) m_items.value(i)->setPreviewRect(preview);
        return;
    }
    case Mode::BandResize: {
        const double height = m_document->band(m_bandResizing).height;
        const double newHeight = std::max(0.0, snapped(height + delta.y()));
        m_lastOffset = QPointF(0, newHeight - height);
        const double y =
            m_document->report().marginTop + m_document->bandTop(m_bandResizing) + newHeight;
        const double left = m_document->report().marginLeft;
        if (m_guide)
            m_guide->setLine(QLineF(left - 6, y, left + m_document->printableWidth() + 6, y));
        return;
    }
    case Mode::Rubber:
        if (m_rubber) m_rubber->setRect(QRectF(m_pressPage, page).normalized());
        return;
    default:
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
    const Mode mode = m_mode;
    m_mode = Mode::None;
    const QPointF offset = m_lastOffset;
    switch (mode) {
    case Mode::Move:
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
            e.width = std::round((e.width + offset.x()) * 1000) / 1000;
            e.height = std::round((e.height + offset.y()) * 1000) / 1000;
            m_document->setElements({m_resizing}, {e}, QStringLiteral("Resize"));
        } else {
            rebuild();
        }
        break;
    case Mode::BandResize:
        if (!offset.isNull())
            m_document->setBandHeight(m_bandResizing,
                                      m_document->band(m_bandResizing).height + offset.y());
        else
            rebuild();
        break;
    case Mode::Rubber: {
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
                rect.adjust(-0.01, -0.01, 0.01, 0.01);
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
    if (!fine && snapToGrid) {
        // The first element goes to the next grid line in that direction.
        const Element& e = m_document->element(m_selection.first());
        if (dx != 0) {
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
    const QList<ElementRef> moved =
        m_document->moveElements(m_selection, offset.x(), offset.y(), tag);
    setSelection(moved);
}

void DesignerCanvas::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(FieldMimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignerCanvas::dragMoveEvent(QDragMoveEvent* event)
{
    const QPointF page = mapToScene(event->position().toPoint());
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
    const QString field = QString::fromUtf8(event->mimeData()->data(FieldMimeType));
    emit fieldDropped(
        band, QPointF(snapped(std::max(0.0, inBand.x())), snapped(std::max(0.0, inBand.y()))),
        field);
}

void DesignerCanvas::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, backgroundBrush());
    const ReportTemplate& r = m_document->report();
    const QSizeF page = m_document->pageSize();
    const double used = r.marginTop + m_document->bandsHeight() + r.marginBottom;
    const QRectF sheet(0, 0, page.width(), std::max(page.height(), used));
    painter->fillRect(sheet.translated(0.8, 0.8), QColor(90, 90, 90));
    painter->fillRect(sheet, Qt::white);
    // The printable area and its grid.
    const QRectF area(r.marginLeft, r.marginTop, m_document->printableWidth(),
                      m_document->bandsHeight());
    if (area.height() <= 0) return;
    const double step = grid * (pixelsPerMm() * grid < 6 ? 5 : 1);
    QPen fine(QColor(232, 236, 242), 0);
    QPen coarse(QColor(210, 216, 226), 0);
    const QRectF visible = area.intersected(rect);
    for (double x = area.left(); x <= area.right() + 1e-6; x += step) {
        if (x < visible.left() - step || x > visible.right() + step) continue;
        const int n = int(std::lround((x - area.left()) / grid));
        painter->setPen(n % 10 == 0 ? coarse : fine);
        painter->drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    // Horizontal grid lines start again at each band's top, where its elements are measured.
    double top = r.marginTop;
    for (const BandRef& b : m_document->bandsInOrder()) {
        const double h = m_document->band(b).height;
        for (double y = 0; y < h - 1e-6; y += step) {
            const int n = int(std::lround(y / grid));
            painter->setPen(n % 10 == 0 ? coarse : fine);
            painter->drawLine(QPointF(area.left(), top + y), QPointF(area.right(), top + y));
        }
        top += h;
    }
    QPen margin(QColor(200, 200, 200), 0, Qt::DotLine);
    painter->setPen(margin);
    painter->drawRect(QRectF(r.marginLeft, r.marginTop, m_document->printableWidth(),
                             sheet.height() - r.marginTop - r.marginBottom));
}

} // namespace corvane

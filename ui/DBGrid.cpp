#include "ui/DBGrid.h"

#include "data/DataError.h"
#include "data/DataSource.h"
#include "data/Dataset.h"
#include "ui/GridAccessible.h"
#include "ui/Guard.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>

#include <algorithm>

namespace corvane::ui {

namespace {

// The row indicator column: fixed width, so a grid of many rows never measures them all.
class RowIndicatorHeader : public QHeaderView
{
public:
    explicit RowIndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}
    QSize sizeHint() const override { return {18, defaultSectionSize()}; }
};

// Rows and titles are as low as a dense data grid's: a line of text and a little room, so the
// program grid at its first height shows several tool lists.
int compactRowHeight(const QFontMetrics& metrics)
{
    return metrics.height() + 2;
}

// The column titles: one line, a little higher than a row. Their height is measured again only
// when the columns, the font or the style change, not on every change of rows.
class ColumnTitleHeader : public QHeaderView
{
public:
    explicit ColumnTitleHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}
    void remeasure() { m_height = 0; }
    QSize sizeHint() const override
    {
        if (m_height <= 0)
            m_height =
                std::min(QHeaderView::sizeHint().height(), compactRowHeight(fontMetrics()) + 2);
        return {length(), m_height};
    }

protected:
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Polish:
            m_height = 0;
            break;
        default:
            break;
        }
        return QHeaderView::event(e);
    }

private:
    mutable int m_height = 0;
};

// Slim scroll bars, so that they take little of a low grid's height.
class SlimScrollBarStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        if (metric == PM_ScrollBarExtent) return 11;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QStyle* slimScrollBarStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new SlimScrollBarStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

} // namespace

DBGrid::DBGrid(DataSource* source, QWidget* parent)
    : QTableView(parent), m_model(new DatasetModel(source, this))
{
    installGridAccessibility();
    // The headers are set up before the model comes: sizing the sections of a long list one by
    // one afterwards would cost more than the rest of the start.
    auto* titles = new ColumnTitleHeader(this);
    titles->setSectionsMovable(false);
    titles->setHighlightSections(false);
    setHorizontalHeader(titles);
    auto* indicator = new RowIndicatorHeader(this);
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setMinimumSectionSize(compactRowHeight(fontMetrics()));
    indicator->setDefaultSectionSize(compactRowHeight(fontMetrics()));
    indicator->setFixedWidth(18);
    indicator->setDefaultAlignment(Qt::AlignCenter);
    setVerticalHeader(indicator);
    horizontalScrollBar()->setStyle(slimScrollBarStyle());
    verticalScrollBar()->setStyle(slimScrollBarStyle());
    setModel(m_model);
    setItemDelegate(new PickListDelegate(m_model, this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setShowGrid(true);
    m_model->onError = [this](const QString& message) {
        guarded(this, [&] { throw DataError(message); });
    };
    connect(m_model, &DatasetModel::currentRowChanged, this, &DBGrid::followCursor);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this,
            [this](Qt::Orientation orientation, int first, int last) {
                const Dataset* ds = dataset();
                if (orientation == Qt::Vertical && ds && ds->currentDisplayRow() >= first &&
                    ds->currentDisplayRow() <= last)
                    announceRowMarker();
            });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        m_removingRows = false;
        followCursor(dataset() ? dataset()->currentDisplayRow() : -1);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        followCursor(dataset() ? dataset()->currentDisplayRow() : -1);
    });
    applyColumns();
}

void DBGrid::applyColumns()
{
    const QVector<GridColumn>& cols = m_model->columns();
    for (int c = 0; c < cols.size(); ++c) {
        setColumnHidden(c, !cols[c].visible);
        if (cols[c].visible) setColumnWidth(c, cols[c].width);
    }
    static_cast<ColumnTitleHeader*>(horizontalHeader())->remeasure();
    // A layout that hides the current cell's column moves the current cell to the first shown
    // column of its row: a hidden cell can be neither seen nor read out.
    if (currentIndex().isValid() && isColumnHidden(currentIndex().column()) && dataset())
        followCursor(dataset()->currentDisplayRow());
}

void DBGrid::commitEdit()
{
    if (state() != QAbstractItemView::EditingState) return;
    // The editor is the viewport's child that holds the focus (or holds what does).
    QWidget* editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (!editor) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DBGrid::followCursor(int row)
{
    if (m_following) return;
    m_following = true;
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0 || isColumnHidden(column)) {
        column = -1;
        for (int c = 0; c < m_model->columnCount() && column < 0; ++c)
            if (!isColumnHidden(c)) column = c;
    }
    if (row >= 0 && row < m_model->rowCount() && column >= 0) {
        const QModelIndex idx = m_model->index(row, column);
        const bool same = idx == currentIndex();
        // The current cell is also the selected one, from the start: that is how assistive
        // technology finds the current row of a table.
        if (!same || !selectionModel()->isSelected(idx))
            selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
        // A shown grid scrolls to a new current cell by itself; a hidden one lays out its rows
        // and scrolls when it is shown, not for every move made meanwhile.
        if (!isVisible())
            m_scrollWhenShown = true;
        else if (same || !hasAutoScroll())
            scrollTo(idx);
    } else {
        selectionModel()->clearCurrentIndex();
    }
    m_following = false;
}

void DBGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // Coming into the grid lands on its current cell: say which, not only that the table has
    // the focus.
    if (QAccessible::isActive() && currentIndex().isValid()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(gridChildIndex(this, currentIndex()));
        if (focus.child() >= 0) QAccessible::updateAccessibility(&focus);
    }
}

void DBGrid::announceRowMarker()
{
    // The row indicator changed what it shows (a new row, an edit begun, saved or cancelled).
    const Dataset* ds = dataset();
    if (!QAccessible::isActive() || !ds) return;
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    changed.setChild(gridRowIndicatorIndex(this, ds->currentDisplayRow()));
    if (changed.child() >= 0) QAccessible::updateAccessibility(&changed);
}

void DBGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    if (m_scrollWhenShown && currentIndex().isValid()) scrollTo(currentIndex());
    m_scrollWhenShown = false;
}

void DBGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // The view would make another row current in place of the one going away; the
    // dataset's cursor has already moved to its own choice, which the grid follows afterwards.
    m_removingRows = true;
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The table view would announce the cell by its place among all columns, hidden ones
    // included; the grid's own accessible table counts only the shown columns.
    QAbstractItemView::currentChanged(current, previous);
    if (QAccessible::isActive() && current.isValid()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(gridChildIndex(this, current));
        if (focus.child() >= 0) QAccessible::updateAccessibility(&focus);
    }
    if (m_following || m_removingRows || !current.isValid() || !dataset() || !dataset()->isOpen())
        return;
    if (current.row() == dataset()->currentDisplayRow()) return;
    const bool ok = guarded(this, [&] { dataset()->moveToDisplayRow(current.row()); });
    if (!ok) { // the row could not be left: stay on it
        followCursor(dataset()->currentDisplayRow());
        // A key press selects the cell it moved to after this returns: select the current
        // cell again once it has.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (currentIndex().isValid())
                    selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
            },
            Qt::QueuedConnection);
    }
}

void DBGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!QAccessible::isActive()) return;
    const auto announce = [this](const QItemSelection& cells, QAccessible::Event kind) {
        for (const QModelIndex& index : cells.indexes()) {
            QAccessibleEvent event(this, kind);
            event.setChild(gridChildIndex(this, index));
            if (event.child() >= 0) QAccessible::updateAccessibility(&event);
        }
    };
    announce(selected, QAccessible::SelectionAdd);
    announce(deselected, QAccessible::SelectionRemove);
}

void DBGrid::paintEvent(QPaintEvent* event)
{
    // The rows about to be painted are read in one go, not one by one as cells ask for them.
    Dataset* ds = dataset();
    if (ds && ds->isOpen() && m_model->rowCount() > 0) {
        const QRect area = event->rect();
        const int first = rowAt(area.top()); // -1: the area lies below the last row
        int last = rowAt(area.bottom());
        if (last < 0) last = m_model->rowCount() - 1;
        try {
            if (first >= 0) ds->prefetch(first, last);
        } catch (const DataError&) {
            // The cells show what can be read; a failure shows when the row is used.
        }
    }
    QTableView::paintEvent(event);
}

void DBGrid::mousePressEvent(QMouseEvent* event)
{
    emit touched();
    QTableView::mousePressEvent(event);
    const QModelIndex idx = indexAt(event->position().toPoint());
    emit cellClicked(idx.isValid() ? idx.row() : -1, idx.isValid() ? idx.column() : -1);
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    emit touched();
    Dataset* ds = dataset();
    if (ds && ds->isOpen() && state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
            guarded(this, [&] { ds->insert(); });
            return;
        }
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
            if (!confirmDelete || confirmDelete()) guarded(this, [&] { ds->remove(); });
            return;
        }
        if (event->key() == Qt::Key_Escape && ds->isEditing()) {
            guarded(this, [&] { ds->cancel(); });
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier && ds->isEditing()) {
            // The row's own save, as the user asks for it: also what puts a row refused because
            // another station changed it over that change.
            guarded(this, [&] { ds->post(); });
            return;
        }
        if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier &&
            ds->currentDisplayRow() == m_model->rowCount() - 1 &&
            !(ds->state() == Dataset::State::Insert && !ds->isModified())) {
            // Past the last row a new row begins, as in any data grid.
            guarded(this, [&] { ds->append(); });
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

PickListDelegate::PickListDelegate(DatasetModel* model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget* PickListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const QStringList& picks = m_model->columns().value(index.column()).pickList;
    if (picks.isEmpty()) {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        return edit;
    }
    Q_UNUSED(option);
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(picks);
    combo->setObjectName(QStringLiteral("PickList"));
    return combo;
}

void PickListDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setEditText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setText(text);
}

void PickListDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        model->setData(index, combo->currentText(), Qt::EditRole);
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
}

} // namespace corvane::ui

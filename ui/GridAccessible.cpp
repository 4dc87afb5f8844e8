/*
 * Gives screen readers a table view of a DBGrid: a factory installed once makes a GridAccessible
 * for each grid, and it hands out GridCell interfaces for cells, column titles, row indicators and
 * the corner. Children are numbered row by row over (rows + 1) × (shown columns + 1) slots, the
 * first band being the titles and the first slot of each band the indicator, so a child index and
 * a (row, column) pair convert both ways; gridChildIndex and gridRowIndicatorIndex give the same
 * numbers to other code. Cell interfaces are registered with QAccessible and cached until a model
 * change or the table's destruction deletes them. GridCell holds model columns, while the table
 * interface speaks in shown positions, hidden columns left out.
 */
#include "ui/GridAccessible.h"

#include "data/Dataset.h"
#include "ui/DBGrid.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QWindow>

namespace corvane::ui {

namespace {

// The model columns a grid shows, left to right (its columns cannot be moved).
QList<int> shownColumns(const DBGrid* grid)
{
    QList<int> shown;
    const QAbstractItemModel* model = grid->model();
    // A grid without a model gives an empty list, and so zero columns everywhere below.
    const int count = model ? model->columnCount() : 0;
    for (int column = 0; column < count; ++column)
        if (!grid->isColumnHidden(column)) shown.append(column);
    return shown;
}

int gridRows(const DBGrid* grid)
{
    return grid->model() ? grid->model()->rowCount() : 0;
}

// What the row indicator shows of a row, in words: the current row, and whether it is a new row
// or a row being edited (saved when the cursor leaves it). Empty for any other row.
QString rowMarker(const DBGrid* grid, int row)
{
    const Dataset* ds = grid->dataset();
    // Only the dataset's current display row gets words; its state then picks them, any state
    // other than Insert or Edit reading as just the current row.
    if (!ds || row < 0 || row != ds->currentDisplayRow()) return QString();
    switch (ds->state()) {
    case Dataset::State::Insert:
        return QStringLiteral("current row, new, not saved yet");
    case Dataset::State::Edit:
        return QStringLiteral("current row, being edited, not saved yet");
    default:
        return QStringLiteral("current row");
    }
}

// A cell, a column title (row -1), a row indicator (column -1) or the corner (both -1). Columns
// are model columns.
class GridCell : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    GridCell(DBGrid* grid, int row, int column) : m_grid(grid), m_row(row), m_column(column) {}

    // A cell turns invalid once rows shrink below it or its column is hidden; -1 passes the bounds
    // checks as a title or indicator slot, and the QPointer makes a destroyed grid invalid.
    bool isValid() const override
    {
        return m_grid && m_row < gridRows(m_grid) &&
               (m_column < 0 ||
                (m_column < m_grid->model()->columnCount() && !m_grid->isColumnHidden(m_column)));
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_grid.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) return QString();
        if (t == QAccessible::Description) {
            // The row indicator tells what is done to the current row; its cells say so too
            // while the row is new or being edited.
            const QString marker = m_row >= 0 ? rowMarker(m_grid, m_row) : QString();
            // The indicator always gives the marker; a data cell gives it only while the dataset
            // is editing, and rowMarker keeps that to the current row.
            if (m_column < 0) return marker;
            return m_grid->dataset() && m_grid->dataset()->isEditing() ? marker : QString();
        }
        if (t != QAccessible::Name && t != QAccessible::Value) return QString();
        const QAbstractItemModel* model = m_grid->model();
        if (m_row < 0 && m_column < 0) return QString();
        if (m_row < 0) return model->headerData(m_column, Qt::Horizontal).toString();
        // Indicators are numbered from 1, so model row 0 reads "1".
        if (m_column < 0) return QString::number(m_row + 1);
        return model->index(m_row, m_column).data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid()) return QRect();
        QRect local;
        // Each kind of slot is measured on its own widget: cells on the viewport, titles on the
        // horizontal header, indicators on the vertical header; the corner keeps an empty
        // rectangle.
        QWidget* on = m_grid->viewport();
        if (m_row >= 0 && m_column >= 0) {
            local = m_grid->visualRect(m_grid->model()->index(m_row, m_column));
        } else if (m_row < 0 && m_column >= 0) {
            on = m_grid->horizontalHeader();
            local = QRect(m_grid->horizontalHeader()->sectionViewportPosition(m_column), 0,
                          m_grid->columnWidth(m_column), on->height());
        } else if (m_column < 0 && m_row >= 0) {
            on = m_grid->verticalHeader();
            local = QRect(0, m_grid->verticalHeader()->sectionViewportPosition(m_row), on->width(),
                          m_grid->rowHeight(m_row));
        }
        // Accessible rectangles are in screen coordinates, so the local one is mapped through the
        // widget it was measured on.
        return QRect(on->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override
    {
        if (m_row < 0 && m_column >= 0) return QAccessible::ColumnHeader;
        if (m_column < 0 && m_row >= 0) return QAccessible::RowHeader;
        // Both -1 here: the corner.
        if (m_row < 0) return QAccessible::Pane;
        return QAccessible::Cell;
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) return st;
        // The viewport's area on screen; a cell whose rectangle lies outside it is marked
        // invisible and offscreen, telling a reader it is scrolled out.
        const QRect shown(m_grid->viewport()->mapToGlobal(QPoint(0, 0)),
                          m_grid->viewport()->size());
        if (m_row >= 0 && m_column >= 0) {
            const QModelIndex index = m_grid->model()->index(m_row, m_column);
            st.selectable = true;
            st.focusable = true;
            st.selected = m_grid->selectionModel()->isSelected(index);
            st.focused = m_grid->hasFocus() && m_grid->currentIndex() == index;
            st.editable = index.flags() & Qt::ItemIsEditable;
            if (!shown.intersects(rect())) st.invisible = st.offscreen = true;
        } else if (m_column < 0 && m_row >= 0) {
            // The row indicator of the current row counts as selected, as it is marked.
            st.selected = !rowMarker(m_grid, m_row).isEmpty();
        }
        return st;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only data cells act as table cells; titles, indicators and the corner expose no
        // table-cell interface.
        if (type == QAccessible::TableCellInterface && m_row >= 0 && m_column >= 0)
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    // As a table cell.
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    int columnIndex() const override
    {
        // This is the shown position, not the model column: with model column 1 hidden, model
        // column 2 reports index 1.
        return m_grid ? int(shownColumns(m_grid).indexOf(m_column)) : -1;
    }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    int row() const { return m_row; }
    int column() const { return m_column; }

private:
    QPointer<DBGrid> m_grid;
    int m_row;
    int m_column;
};

// The grid as a table.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(DBGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~GridAccessible() override { forgetCells(); }

    DBGrid* grid() const { return static_cast<DBGrid*>(widget()); }

    // The interface of a cell, title, row indicator or corner; made once and kept until the
    // rows change.
    QAccessibleInterface* cell(int row, int column) const
    {
        // Row and column are shifted by one so -1 becomes 0, the row going into the high 32 bits
        // and the column into the low; the title of model column 3 gets key (0 << 32) | 4 = 4.
        const qint64 key = (qint64(row + 1) << 32) | quint32(column + 1);
        // A cached id is reused only while QAccessible still knows it; otherwise a new interface
        // is registered and its id replaces the entry.
        if (const QAccessible::Id id = m_cells.value(key))
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(id)) return known;
        auto* made = new GridCell(grid(), row, column);
        m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override
    {
        // With 3 rows and 2 shown columns this gives 4 × 3 = 12: the corner and 2 titles, then for
        // each row an indicator and 2 cells.
        return (gridRows(grid()) + 1) * (int(shownColumns(grid()).size()) + 1);
    }
    QAccessibleInterface* child(int index) const override
    {
        const QList<int> shown = shownColumns(grid());
        const int width = int(shown.size()) + 1;
        if (index < 0 || index >= childCount()) return nullptr;
        // With width 3, index 7 gives row 7 / 3 - 1 = 1 and position 7 % 3 - 1 = 0, so the first
        // shown column of model row 1; position -1 means the indicator.
        const int row = index / width - 1;
        const int position = index % width - 1;
        return cell(row, position < 0 ? -1 : shown[position]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Only children of this table are numbered, and only for the four roles a GridCell
        // reports.
        if (!child || child->parent() != this) return -1;
        if (child->role() == QAccessible::Cell || child->role() == QAccessible::ColumnHeader ||
            child->role() == QAccessible::RowHeader || child->role() == QAccessible::Pane) {
            const auto* c = static_cast<const GridCell*>(child);
            const QList<int> shown = shownColumns(grid());
            const int position = c->column() < 0 ? -1 : int(shown.indexOf(c->column()));
            // A cell whose column has since been hidden has no slot.
            if (c->column() >= 0 && position < 0) return -1;
            // The inverse of child: row 1 at shown position 0 with 2 shown columns gives 2 × 3 + 0
            // + 1 = 7.
            return (c->row() + 1) * (int(shown.size()) + 1) + position + 1;
        }
        return -1;
    }
    // The current cell, as Qt's own tables have it: where a screen reader starts reading the
    // table, focused or not.
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = grid()->currentIndex();
        // A current index in a hidden column has no child to point at.
        if (!current.isValid() || grid()->isColumnHidden(current.column())) return nullptr;
        return cell(current.row(), current.column());
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = grid()->viewport()->mapFromGlobal(QPoint(x, y));
        // Only data cells are found this way; a point over a header or outside the rows gives no
        // child.
        const QModelIndex index = grid()->indexAt(local);
        if (!index.isValid()) return nullptr;
        return cell(index.row(), index.column());
    }

    // As a table.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        const QList<int> shown = shownColumns(grid());
        if (row < 0 || row >= gridRows(grid()) || column < 0 || column >= shown.size())
            return nullptr;
        // The shown position is mapped to the model column the cell keeps.
        return cell(row, shown[column]);
    }
    QString columnDescription(int column) const override
    {
        const QList<int> shown = shownColumns(grid());
        if (column < 0 || column >= shown.size()) return QString();
        return grid()->model()->headerData(shown[column], Qt::Horizontal).toString();
    }
    QString rowDescription(int row) const override
    {
        const QString marker = rowMarker(grid(), row);
        // Model row 2 while a new row is being inserted there reads "3, current row, new, not
        // saved yet".
        return marker.isEmpty() ? QString::number(row + 1)
                                : QStringLiteral("%1, %2").arg(row + 1).arg(marker);
    }
    int columnCount() const override { return int(shownColumns(grid()).size()); }
    int rowCount() const override { return corvane::ui::gridRows(grid()); }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    // Selection is reported cell by cell only; rows and columns never count as selected, and the
    // select and unselect calls refuse.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        QList<QAccessibleInterface*> cells;
        for (const QModelIndex& index : grid()->selectionModel()->selectedIndexes())
            if (!grid()->isColumnHidden(index.column()))
                cells.append(cell(index.row(), index.column()));
        return cells;
    }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Any model change drops every cached cell, since rows and columns may no longer match; they
    // are made again on request.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forgetCells(); }

private:
    void forgetCells()
    {
        // Only ids QAccessible still holds are deleted.
        for (const QAccessible::Id id : std::as_const(m_cells))
            if (QAccessible::accessibleInterface(id)) QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    mutable QHash<qint64, QAccessible::Id> m_cells;
};

QList<QAccessibleInterface*> GridCell::columnHeaderCells() const
{
    // parent() is the grid's interface, which gridFactory makes as a GridAccessible; a null parent
    // gives no title cell.
    auto* table = static_cast<GridAccessible*>(parent());
    return table ? QList<QAccessibleInterface*>{table->cell(-1, m_column)}
                 : QList<QAccessibleInterface*>{};
}

QList<QAccessibleInterface*> GridCell::rowHeaderCells() const
{
    auto* table = static_cast<GridAccessible*>(parent());
    return table ? QList<QAccessibleInterface*>{table->cell(m_row, -1)}
                 : QList<QAccessibleInterface*>{};
}

QAccessibleInterface* gridFactory(const QString& className, QObject* object)
{
    // Answers only for the DBGrid class name and a real DBGrid object; returning null leaves other
    // widgets to other factories.
    if (className == QLatin1String(DBGrid::staticMetaObject.className()))
        if (auto* grid = qobject_cast<DBGrid*>(object)) return new GridAccessible(grid);
    return nullptr;
}

} // namespace

void installGridAccessibility()
{
    // The static's initializer runs once, so repeated calls install the factory once.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

int gridChildIndex(const DBGrid* grid, const QModelIndex& index)
{
    if (!grid || !index.isValid() || grid->isColumnHidden(index.column())) return -1;
    const QList<int> shown = shownColumns(grid);
    // Same numbering as GridAccessible::child: with 2 shown columns, model row 0 at the second
    // shown column gives 1 × 3 + 1 + 1 = 5.
    return (index.row() + 1) * (int(shown.size()) + 1) + int(shown.indexOf(index.column())) + 1;
}

int gridRowIndicatorIndex(const DBGrid* grid, int row)
{
    if (!grid || row < 0) return -1;
    // An indicator is the first slot of its row's band: row 0 with 2 shown columns gives 1 × 3 =
    // 3.
    return (row + 1) * (int(shownColumns(grid).size()) + 1);
}

} // namespace corvane::ui

#pragma once

// ui/: widgets and helpers that several windows share: the data-aware grid and memo, the
// message box, file dialogs, icons, the style and window placement. It uses data/ and Qt
// Widgets; no window and no other folder of the program.

#include "data/DatasetModel.h"

#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

namespace corvane {
class DataSource;
}

namespace corvane::ui {

// A data-aware grid: the rows of a view through its data source, its grid columns (titles,
// widths, shown or hidden, read-only, pick lists), a row indicator, in-place editing with Tab
// between cells, Enter to save the row being edited, Escape to cancel it, Insert for a new row
// and Ctrl+Delete to delete the current row. The grid's
// current row is the view's cursor, both ways.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(DataSource* source, QWidget* parent = nullptr);

    DatasetModel* datasetModel() const { return m_model; }
    Dataset* dataset() const { return m_model->dataset(); }

    // Puts the model's columns into the view: widths and shown or hidden.
    void applyColumns();

    // Writes what an open cell editor holds into the row, as leaving the cell would.
    void commitEdit();

    // Asked before Ctrl+Delete deletes; without it the row is deleted at once.
    std::function<bool()> confirmDelete;

signals:
    void cellClicked(int row, int column);
    void touched(); // a click or a key press in the grid

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void followCursor(int row);
    void announceRowMarker();

    DatasetModel* m_model;
    bool m_following = false;
    bool m_removingRows = false;
    bool m_scrollWhenShown = false; // a hidden grid scrolls to its current cell once shown
};

// The editor of a grid cell: a line edit, or an editable drop-down for a column with a pick
// list (any other value can still be typed).
class PickListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit PickListDelegate(DatasetModel* model, QObject* parent = nullptr);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    DatasetModel* m_model;
};

} // namespace corvane::ui

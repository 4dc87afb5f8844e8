#pragma once

#include "data/TableView.h"

#include <QAbstractTableModel>
#include <QList>
#include <QTableView>
#include <QVector>
#include <functional>

namespace corvane {

// The tool lists as the requirements window lists them: Programs in part-number order. Its row
// keys are the lists' P_ID counters; the list reads them to know each row's tool list even after
// that list was deleted.
class ProgramListView : public TableView
{
    Q_OBJECT
public:
    using TableView::TableView;
    qint64 keyAt(int position) const { return keys().at(position); }
};

// The rows of the requirements list: one per tool list that the window's Programs view held when
// it was opened at start-up, with a tick each, in part-number order until a column is sorted.
// Later changes of the table add or remove no row. A row's texts are read from the view the first
// time the row is needed (shown, sorted or printed) and then kept, so a shop of many thousand
// tool lists starts as fast as an empty one.
class RequirementsListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { PartNumber, Operation, Fixture, FileName, NumParts, ListId, ColumnCount };

    explicit RequirementsListModel(ProgramListView& programs, QObject* parent = nullptr);

    // Takes the rows of the view as they stand now; all unticked, in the view's order.
    void fill();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // By row as the list shows it now.
    QString text(int row, int column) const; // the field's text, blanks around it removed
    qint64 listId(int row) const;
    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);
    // The ticked rows, in the list's order.
    QList<int> tickedRows() const;

    // Reads the texts of every row not read yet, telling `progress` (rows read, rows to read)
    // now and then; a progress function that returns false stops the reading. True when every
    // row has its texts.
    using Progress = std::function<bool(int done, int total)>;
    bool readAll(const Progress& progress = {}) const;

    // Orders the rows by a column: numbers (parts, ID) by value with empty first, texts by
    // their natural order (digits as numbers, letter case ignored); rows that compare equal keep
    // their order.
    void sortBy(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

private:
    const QStringList& rowTexts(int position) const;

    ProgramListView& m_programs;
    QVector<qint64> m_ids;                // by position in the view
    QVector<int> m_order;                 // shown row -> position in the view
    QVector<bool> m_ticked;               // by position
    mutable QVector<QStringList> m_texts; // by position; empty until read
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// The list control: a read-only grid of the model with a tick on every row. A click on a column
// header sorts by that column, a second click on it reverses the order; Space ticks or unticks
// the current row.
class RequirementsListView : public QTableView
{
    Q_OBJECT
public:
    explicit RequirementsListView(QWidget* parent = nullptr);
    void setListModel(RequirementsListModel* model);
    RequirementsListModel* listModel() const { return m_model; }

    // What a click on the header of `column` does.
    void headerClicked(int column);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    RequirementsListModel* m_model = nullptr;
};

} // namespace corvane

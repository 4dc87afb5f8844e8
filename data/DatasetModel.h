#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace corvane {

class Dataset;
class DataSource;

// A grid column: what it shows and how.
struct GridColumn
{
    QString title;
    QString fieldName; // the bound field, spelled as it was bound
    int width = 64;
    bool visible = true;
    bool readOnly = false;
    QStringList pickList;
    // Alignment of the cell text and of the title; none given: the grid's own.
    Qt::Alignment alignment = {};
    Qt::Alignment titleAlignment = {};
};

// A table model over a view: one row per display row of the view (an unsaved new row
// included), one column per grid column, values read lazily as text. Editing a cell moves the
// view's cursor to that row, starts editing and writes the field through its text conversion.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(DataSource* source, QObject* parent = nullptr);

    DataSource* dataSource() const { return m_source; }
    Dataset* dataset() const;

    // The designed columns: one per field of the view, titled and bound by field name.
    void setDesignedColumns();
    QVector<GridColumn>& columns() { return m_columns; }
    const QVector<GridColumn>& columns() const { return m_columns; }
    void setColumns(const QVector<GridColumn>& columns);
    // Call after changing columns() in place.
    void columnsChanged();
    int fieldOfColumn(int column) const; // -1 when the bound name is no field of the view

    // Failures while writing a cell go here (the grid shows them).
    std::function<void(const QString& message)> onError;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void currentRowChanged(int row);

private:
    void attach(Dataset* ds);
    void resolveFields();
    int datasetRows() const;

    DataSource* m_source;
    QPointer<Dataset> m_dataset;
    QVector<GridColumn> m_columns;
    QVector<int> m_fieldOf;
    int m_rows = 0; // the rows the views know of; follows the view through the signals
    QList<QMetaObject::Connection> m_links;
    mutable bool m_retryPending = false; // rows locked by another program are asked for again
    static constexpr int kLockedRetryMs = 1000;
};

} // namespace corvane

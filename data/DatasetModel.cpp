/*
 * Presents a Dataset's display rows as a Qt table model for grids, with columns taken from a list
 * of GridColumn entries, each resolved to a field index of the dataset. The model follows its
 * DataSource: when the source switches datasets, it resets and re-attaches, dropping every
 * connection to the old one. m_rows caches the dataset's displayCount and changes only inside the
 * begin/end row calls driven by the dataset's signals, so views always see counts that match what
 * was announced. Cells are read through displayValue without moving the cursor, and a locked read
 * leaves the cell empty and schedules one repaint. Edits go through the cursor: setData moves to
 * the row, starts an edit and sets the field's text.
 */
#include "data/DatasetModel.h"

#include "data/DataError.h"
#include "data/DataSource.h"
#include "data/Dataset.h"

#include <QTimer>

namespace corvane {

DatasetModel::DatasetModel(DataSource* source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source)
{
    attach(source->dataset());
    // The reset around attach makes views forget the old dataset's rows and lets the
    // column-to-field mapping be resolved against the new one.
    connect(source, &DataSource::datasetChanged, this, [this](Dataset* ds) {
        beginResetModel();
        attach(ds);
        endResetModel();
    });
}

Dataset* DatasetModel::dataset() const
{
    return m_dataset;
}

void DatasetModel::attach(Dataset* ds)
{
    // The old dataset's signals must stop reaching this model, or they would change m_rows for
    // rows it no longer shows.
    for (const auto& c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    m_dataset = ds;
    // With no dataset, the model shows no rows and its columns resolve to no field.
    m_rows = 0;
    if (!ds) return;
    // Rows read anew: the grid keeps its columns and scroll place; only the rows that came or
    // went are announced, the rest are told they changed.
    m_links << connect(ds, &Dataset::reset, this, [this] {
        resolveFields();
        // Only the difference in rows is announced. For example, 10 rows before and 7 now removes
        // rows 7..9, and rows 0..6 are then told they changed.
        const int now = datasetRows();
        if (now < m_rows) {
            beginRemoveRows({}, now, m_rows - 1);
            m_rows = now;
            endRemoveRows();
        } else if (now > m_rows) {
            beginInsertRows({}, m_rows, now - 1);
            m_rows = now;
            endInsertRows();
        }
        if (m_rows > 0) {
            emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
            emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
        }
    });
    m_links << connect(ds, &Dataset::rowInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
        // displayCount already counts the new unsaved row, so the count is read back rather than
        // incremented.
        m_rows = datasetRows();
        endInsertRows();
    });
    m_links << connect(ds, &Dataset::rowsAppended, this, [this](int, int) {
        const int now = datasetRows();
        // A long view's rest may add nothing the model lacks. For example, m_rows 200 and now 1000
        // inserts rows 200..999.
        if (now <= m_rows) return;
        beginInsertRows({}, m_rows, now - 1);
        m_rows = now;
        endInsertRows();
    });
    m_links << connect(ds, &Dataset::rowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        m_rows = datasetRows();
        endRemoveRows();
    });
    m_links << connect(ds, &Dataset::rowChanged, this, [this](int row) {
        // A row outside the rows already announced is ignored, since no index exists for it yet.
        if (row < 0 || row >= rowCount()) return;
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, row, row);
    });
    m_links << connect(ds, &Dataset::stateChanged, this, [this] {
        // The row indicator depends on the state, so every vertical header is repainted.
        if (rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    });
    m_links << connect(ds, &Dataset::currentChanged, this, &DatasetModel::currentRowChanged);
    // Reported after the paint that found the rows locked, never from inside it.
    m_links << connect(
        ds, &Dataset::readBlocked, this,
        [this](const QString& message) {
            // The queued connection delivers this after the paint that hit the lock, so no dialog
            // opens during painting.
            if (onError) onError(message);
        },
        Qt::QueuedConnection);
    resolveFields();
    m_rows = datasetRows();
}

int DatasetModel::datasetRows() const
{
    // A closed or missing dataset has no rows.
    return m_dataset && m_dataset->isOpen() ? m_dataset->displayCount() : 0;
}

void DatasetModel::setDesignedColumns()
{
    QVector<GridColumn> cols;
    // Builds one column per dataset field in table order, titled by the field name.
    if (m_dataset)
        for (const QString& name : m_dataset->fieldNames())
            cols.append(GridColumn{name, name, 64, true, false, {}});
    setColumns(cols);
}

void DatasetModel::setColumns(const QVector<GridColumn>& columns)
{
    // A full reset is needed because the column count and the field mapping may both change.
    beginResetModel();
    m_columns = columns;
    resolveFields();
    endResetModel();
}

void DatasetModel::columnsChanged()
{
    // Keeps the row count and tells views that the headers and every cell changed, without a
    // reset.
    resolveFields();
    if (!m_columns.isEmpty()) {
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
        if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

void DatasetModel::resolveFields()
{
    m_fieldOf.resize(m_columns.size());
    for (int c = 0; c < m_columns.size(); ++c)
        m_fieldOf[c] = m_dataset ? m_dataset->fieldIndex(m_columns[c].fieldName) : -1;
}

int DatasetModel::fieldOfColumn(int column) const
{
    // A column outside the list also gives -1, so callers need no range check.
    return m_fieldOf.value(column, -1);
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !m_dataset) return {};
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment alignment = m_columns.value(index.column()).alignment;
        // A zero alignment returns no value, leaving the view's default.
        return alignment ? QVariant(int(alignment)) : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const int f = fieldOfColumn(index.column());
    if (f < 0) return {};
    try {
        const QVariant v = m_dataset->displayValue(index.row(), f);
        // Display and edit roles both get the value as text formatted by its field's kind.
        return convert::toText(v, m_dataset->fieldInfo(f).kind);
    } catch (const LockedError&) {
        // Another program holds the file: the cell stays empty and is asked for again a little
        // later, without waiting, until the lock is gone.
        if (!m_retryPending) {
            // One pending retry serves every locked cell of a paint. The const_cast is needed
            // because data() is const.
            m_retryPending = true;
            auto* self = const_cast<DatasetModel*>(this);
            QTimer::singleShot(kLockedRetryMs, self, [self] {
                self->m_retryPending = false;
                // After the delay, the whole grid is told it changed, so cells are asked for
                // again. A lock that persists schedules another retry.
                if (self->m_rows > 0 && !self->m_columns.isEmpty())
                    emit self->dataChanged(self->index(0, 0),
                                           self->index(self->m_rows - 1, self->columnCount() - 1));
            });
        }
        return {};
    } catch (const DataError&) {
        // Other read failures leave the cell empty without a message.
        return {};
    }
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !m_dataset) return false;
    const int f = fieldOfColumn(index.column());
    if (f < 0) return false;
    try {
        const QString text = value.toString();
        // Committing unchanged text must not start an edit and mark the row modified.
        if (text == data(index, Qt::EditRole).toString() && !m_dataset->isEditing())
            return true; // nothing typed: no edit started
        if (m_dataset->currentDisplayRow() != index.row()) m_dataset->setRecNo(index.row());
        // On an empty view, edit() starts a new row.
        m_dataset->edit();
        m_dataset->field(f).setAsString(text);
        return true;
    } catch (const DataError& e) {
        // Data errors reach the user through onError. An Abort from a before-hook fails the edit
        // silently.
        if (onError) onError(e.message());
    } catch (const Abort&) {
    }
    return false;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int field = fieldOfColumn(index.column());
    // A cell is editable only if its column is writable and its field is stored in a base column
    // and is not a Counter.
    if (index.isValid() && field >= 0 && !m_columns[index.column()].readOnly && m_dataset &&
        !m_dataset->fieldInfo(field).baseColumn.isEmpty() &&
        m_dataset->fieldInfo(field).kind != schema::Kind::Counter)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size()) return {};
        if (role == Qt::DisplayRole) return m_columns[section].title;
        if (role == Qt::TextAlignmentRole && m_columns[section].titleAlignment)
            return int(m_columns[section].titleAlignment);
        return {};
    }
    const bool current = m_dataset && section == m_dataset->currentDisplayRow();
    if (role == Qt::ToolTipRole && current && m_dataset->isChangedElsewhere())
        return QStringLiteral("Changed at another station while you were editing it: saving "
                              "shows you that change first");
    // Only the current row gets indicator text. Other rows get an empty string for display and
    // nothing for other roles.
    if (role != Qt::DisplayRole || !current)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    // The row indicator: the current row, marked by what is being done to it; a row being
    // edited that another station changed meanwhile is marked so.
    switch (m_dataset->state()) {
    case Dataset::State::Insert:
        // A new unsaved row shows "*", an edited row "I" (or "!" when changed elsewhere), and a
        // browsed row an arrow.
        return QStringLiteral("*");
    case Dataset::State::Edit:
        return m_dataset->isChangedElsewhere() ? QStringLiteral("!") : QStringLiteral("I");
    default:
        return QStringLiteral("\u25B6");
    }
}

} // namespace corvane

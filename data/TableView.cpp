#include "data/TableView.h"

#include "data/Connection.h"
#include "data/DataError.h"

#include <QSqlQuery>

namespace corvane {

TableView::TableView(Connection* connection, const QString& name, QObject* parent)
    : Dataset(connection, name, parent)
{
}

QVector<FieldInfo> TableView::loadFields()
{
    m_access = TableAccess(connection(), m_tableName);
    m_orderColumns.clear();
    if (!m_indexName.isEmpty()) {
        bool found = false;
        for (const Connection::Index& idx : connection()->indexes(m_access.table())) {
            if (idx.name.compare(m_indexName, Qt::CaseInsensitive) == 0) {
                m_orderColumns = idx.columns;
                found = true;
                break;
            }
        }
        if (!found)
            throw DataError(QStringLiteral("%1: The index '%2' does not exist on the table %3.")
                                .arg(name(), m_indexName, m_access.table()));
    }
    return m_access.fields();
}

QVector<qint64> TableView::loadKeys()
{
    QStringList order;
    for (const QString& c : std::as_const(m_orderColumns))
        order.append(schema::quoted(c));
    order.append(m_access.keyColumn());
    try {
        return connection()->readKeys(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                          .arg(m_access.keyColumn(),
                                               schema::quoted(m_access.table()),
                                               order.join(QLatin1String(", "))));
    } catch (const LockedError& e) {
        throw LockedError(QStringLiteral("%1: Reading the table %2 failed: %3")
                              .arg(name(), m_access.table(), e.message()));
    } catch (const DataError& e) {
        throw DataError(QStringLiteral("%1: Reading the table %2 failed: %3")
                            .arg(name(), m_access.table(), e.message()));
    }
}

void TableView::releaseStatements()
{
    m_statements.clear();
    m_access.releaseStatements();
}

void TableView::fetchRows(const QVector<qint64>& keys, QHash<qint64, Row>& into)
{
    m_access.fetch(keys, into);
}

qint64 TableView::writeInsert(const Row& values, const QVector<bool>& set)
{
    return m_access.insert(values, set);
}

bool TableView::writeUpdate(qint64 key, const Row& values, const QVector<bool>& changed,
                            const Row& original)
{
    return m_access.update(key, values, changed, original,
                           QVector<bool>(m_access.fields().size(), true));
}

QString TableView::storedTable() const
{
    return m_access.table();
}

void TableView::writeDelete(qint64 key)
{
    m_access.remove(key);
}

qint64 TableView::nearestKey(const QStringList& columns, const QVariantList& values) const
{
    QStringList cols;
    for (int i = 0; i < columns.size() && i < values.size(); ++i)
        cols.append(schema::quoted(columns[i]));
    const int n = cols.size();
    QString lhs = cols.join(QLatin1String(", "));
    QString rhs = QStringList(n, QStringLiteral("?")).join(QLatin1String(", "));
    if (n > 1) {
        lhs = QLatin1Char('(') + lhs + QLatin1Char(')');
        rhs = QLatin1Char('(') + rhs + QLatin1Char(')');
    }
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= %4 ORDER BY %5, %1 LIMIT 1")
                            .arg(m_access.keyColumn(), schema::quoted(m_access.table()), lhs, rhs,
                                 cols.join(QLatin1String(", ")));
    std::shared_ptr<QSqlQuery>& stmt = m_statements[sql];
    if (!stmt) {
        stmt = std::make_shared<QSqlQuery>(connection()->database());
        stmt->setForwardOnly(true);
        stmt->prepare(sql);
    }
    QSqlQuery& q = *stmt;
    for (int i = 0; i < n; ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw DataError(QStringLiteral("%1: Searching the table %2 failed: %3")
                            .arg(name(), m_access.table(), sqlErrorText(q)));
    const qint64 key = q.next() ? q.value(0).toLongLong() : -1;
    q.finish();
    return key;
}

bool TableView::findNearest(const QVariantList& values)
{
    checkOpen();
    if (m_orderColumns.isEmpty())
        fail(QStringLiteral("FindKey/FindNearest method requires an indexed table"));
    checkBrowseMode();
    const qint64 key = nearestKey(m_orderColumns, values);
    const int pos = key < 0 ? -1 : positionOfKey(key);
    if (pos < 0) return false;
    goToPosition(pos);
    return true;
}

bool TableView::locate(const QString& field, const QVariant& value, int)
{
    checkOpen();
    QString column;
    for (const Connection::Index& idx : connection()->indexes(m_access.table()))
        if (!idx.columns.isEmpty() && idx.columns.first().compare(field, Qt::CaseInsensitive) == 0)
            column = idx.columns.first();
    if (column.isEmpty())
        fail(QStringLiteral("TDAOTable: Cannot perform locate record without an Index for "
                            "field(s) [%1]")
                 .arg(field));
    checkBrowseMode();
    const qint64 key = nearestKey({column}, {value});
    const int pos = key < 0 ? -1 : positionOfKey(key);
    if (pos < 0) return false;
    goToPosition(pos);
    return true;
}

} // namespace corvane

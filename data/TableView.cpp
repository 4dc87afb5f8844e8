#include "data/TableView.h"

#include "data/BackgroundKeys.h"
#include "data/Connection.h"
#include "data/DataError.h"

#include <sqlite3.h>


namespace corvane {

namespace {
// A table with more rows than this shows its first rows while the rest are read.
constexpr int kFirstKeys = 256;
} // namespace

TableView::TableView(Connection* connection, const QString& name, QObject* parent)
    : Dataset(connection, name, parent)
{
}

TableView::~TableView() = default;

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
    m_rest.reset();
    m_keysPending = false;
    ++m_restSerial;
    QStringList order;
    for (const QString& c : std::as_const(m_orderColumns))
        order.append(connection()->sortTerm(m_access.table(), c));
    order.append(m_access.keyColumn());
    m_keysSql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                    .arg(m_access.keyColumn(), connection()->quote(m_access.table()),
                         order.join(QLatin1String(", ")));
    try {
        // A long table's first keys are read at once and the whole list on a thread of its own,
        // through a connection of its own: a window shows the first rows without waiting.
        const bool server = connection()->isServer();
        sqlite3* db = server ? nullptr : connection()->handle();
        const QString source = server ? connection()->serverKeywords()
                                      : QString::fromUtf8(db ? sqlite3_db_filename(db, "main")
                                                             : nullptr);
        if (source.isEmpty()) return connection()->readKeys(m_keysSql);
        QVector<qint64> first =
            connection()->readKeys(m_keysSql + QStringLiteral(" LIMIT %1").arg(kFirstKeys + 1));
        if (first.size() <= kFirstKeys) return first;
        m_keysPending = true;
        const int serial = m_restSerial;
        // The reading starts once the view's thread is back in its event loop: the program's
        // start (windows made, the first rows shown) does not share the processors with it. An
        // operation that needs every key before then reads them at once (allKeys()).
        QMetaObject::invokeMethod(
            this,
            [this, serial, source, server] {
                if (serial != m_restSerial || m_rest || !m_keysPending) return;
                m_rest = std::make_unique<BackgroundKeys>(
                    source, m_keysSql,
                    [this, serial] {
                        // On the reading thread: the view takes the keys on its own thread when
                        // it is free, unless it has taken them or started another reading
                        // meanwhile.
                        QMetaObject::invokeMethod(
                            this,
                            [this, serial] {
                                if (serial != m_restSerial || !m_rest) return;
                                try {
                                    completeKeys();
                                } catch (const DataError&) {
                                    // What was read stays; an operation that needs more
                                    // reports it.
                                }
                            },
                            Qt::QueuedConnection);
                    },
                    server);
            },
            Qt::QueuedConnection);
        return first;
    } catch (const DataError& e) {
        failReading(e);
    }
}

QVector<qint64> TableView::allKeys()
{
    // The reading on its thread is waited for as long as a server may take to answer; one that
    // is still at work then is asked for again by the next operation that needs the keys.
    if (m_rest && !m_rest->waitDone(Connection::ServerAnswerMs))
        failReading(DataError(QStringLiteral("the database does not answer")));
    const std::unique_ptr<BackgroundKeys> rest = std::move(m_rest);
    if (rest) {
        try {
            QVector<qint64> keys = rest->take();
            m_keysPending = false;
            return keys;
        } catch (const DataError&) {
            // Read again on the view's own connection, which reports what is wrong.
        }
    }
    try {
        QVector<qint64> keys = connection()->readKeys(m_keysSql);
        m_keysPending = false;
        return keys;
    } catch (const DataError& e) {
        // The keys stay pending: the next operation that needs them tries again.
        failReading(e);
    }
}

bool TableView::orderDependsOn(const QStringList& fields) const
{
    for (const QString& f : fields)
        for (const QString& c : m_orderColumns)
            if (f.compare(c, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QVector<qint64> TableView::keysNow()
{
    // The whole list at once: a reading still at work on its thread is dropped.
    m_rest.reset();
    ++m_restSerial;
    try {
        QVector<qint64> keys = connection()->readKeys(m_keysSql);
        m_keysPending = false;
        return keys;
    } catch (const DataError& e) {
        failReading(e);
    }
}

void TableView::releaseStatements()
{
    m_rest.reset();
    m_keysPending = false;
    ++m_restSerial;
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
                            const Row& original, Row& stored)
{
    return m_access.update(key, values, changed, original,
                           QVector<bool>(m_access.fields().size(), true), &stored);
}

QString TableView::storedTable() const
{
    return m_access.table();
}

void TableView::writeDelete(qint64 key)
{
    m_access.remove(key);
}

qint64 TableView::nearestKey(const QStringList& columns, const QVariantList& values)
{
    const int n = int(std::min(columns.size(), values.size()));
    std::shared_ptr<RawStatement>& stmt = m_statements[columns.mid(0, n).join(QLatin1Char(','))];
    try {
        if (!stmt) {
            // The row found is read with its key: a search needs it at once.
            QStringList cols, marks;
            for (int i = 0; i < n; ++i) {
                cols.append(connection()->sortTerm(m_access.table(), columns[i]));
                marks.append(cols.last().startsWith(QLatin1String("lower("))
                                 ? QStringLiteral("lower(?)")
                                 : QStringLiteral("?"));
            }
            QString lhs = cols.join(QLatin1String(", "));
            QString rhs = marks.join(QLatin1String(", "));
            if (n > 1) {
                lhs = QLatin1Char('(') + lhs + QLatin1Char(')');
                rhs = QLatin1Char('(') + rhs + QLatin1Char(')');
            }
            stmt = std::make_shared<RawStatement>(
                *connection(),
                QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 >= %5 ORDER BY %6, %1 LIMIT 1")
                    .arg(m_access.keyColumn(), m_access.selectList(),
                         connection()->quote(m_access.table()), lhs, rhs,
                         cols.join(QLatin1String(", "))));
        }
        RawStatement& q = *stmt;
        for (int i = 0; i < n; ++i)
            q.bind(i, values[i]);
        if (!q.step()) return -1;
        const qint64 key = q.integer(0);
        cache().insert(key, m_access.rowFrom(q));
        q.reset();
        return key;
    } catch (const DataError& e) {
        failReading(e, "Searching");
    }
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

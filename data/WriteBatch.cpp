#include "data/WriteBatch.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/RawStatement.h"

#include <exception>

namespace corvane {

WriteBatch::WriteBatch(Connection& connection, OnError onError)
    : m_connection(connection), m_onError(onError), m_exceptions(std::uncaught_exceptions())
{
    connection.restoreServer(); // a server that is back is connected to again first
    if (connection.inTransaction()) return;
    connection.execute(connection.isServer() ? QStringLiteral("BEGIN")
                                             : QStringLiteral("BEGIN IMMEDIATE"));
    m_open = true;
}

WriteBatch::~WriteBatch()
{
    if (!m_open) return;
    const bool drop =
        m_onError == OnError::WriteNothing && std::uncaught_exceptions() > m_exceptions;
    try {
        m_connection.execute(drop ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT"));
    } catch (const DataError&) {
        try {
            if (m_connection.inTransaction()) m_connection.execute(QStringLiteral("ROLLBACK"));
        } catch (const DataError&) {
        }
    }
}

void WriteBatch::claim(const QString& table, qint64 key)
{
    if (!m_open || !m_connection.isServer()) return;
    QString keyColumn = QStringLiteral("rowid");
    for (const Connection::Column& c : m_connection.columns(table))
        if (c.primaryKey) keyColumn = c.name;
    RawStatement lock(m_connection, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? FOR UPDATE")
                                        .arg(m_connection.quote(m_connection.tableName(table)),
                                             m_connection.quote(keyColumn)));
    lock.bind(0, key);
    while (lock.step()) {
    }
}

void WriteBatch::commit()
{
    if (!m_open) return;
    m_open = false;
    try {
        m_connection.execute(QStringLiteral("COMMIT"));
    } catch (const DataError& e) {
        try {
            if (m_connection.inTransaction()) m_connection.execute(QStringLiteral("ROLLBACK"));
        } catch (const DataError&) {
        }
        throw DataError(QStringLiteral("The changes could not be written to %1: %2")
                            .arg(m_connection.displayName(), e.message()));
    }
}

} // namespace corvane

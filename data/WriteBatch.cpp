#include "data/WriteBatch.h"

#include "data/Connection.h"
#include "data/DataError.h"

#include <QStringList>
#include <exception>

namespace corvane {

namespace {

QString keyColumnOf(Connection& connection, const QString& table)
{
    for (const Connection::Column& c : connection.columns(table))
        if (c.primaryKey) return c.name;
    return QStringLiteral("rowid");
}

} // namespace

WriteBatch::WriteBatch(Connection& connection, OnError onError)
    : WriteBatch(connection, onError, Claim())
{
}

WriteBatch::WriteBatch(Connection& connection, OnError onError, const Claim& claim)
    : m_connection(connection), m_onError(onError), m_exceptions(std::uncaught_exceptions())
{
    connection.restoreServer(); // a server that is back is connected to again first
    if (connection.inTransaction()) return;
    QStringList statements{connection.isServer() ? QStringLiteral("BEGIN")
                                                 : QStringLiteral("BEGIN IMMEDIATE")};
    // Keys are numbers, written into the statements as such.
    if (!claim.table.isEmpty() && connection.isServer())
        statements << QStringLiteral("SELECT 1 FROM %1 WHERE %2 = %3 FOR UPDATE")
                          .arg(connection.quote(connection.tableName(claim.table)),
                               connection.quote(keyColumnOf(connection, claim.table)),
                               QString::number(claim.key));
    const bool readRows = !claim.table.isEmpty() && !claim.detailTable.isEmpty();
    if (readRows)
        statements << QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                          .arg(connection.quote(keyColumnOf(connection, claim.detailTable)),
                               connection.quote(connection.tableName(claim.detailTable)),
                               connection.quote(claim.linkColumn), QString::number(claim.key));
    QVector<qint64> rows;
    try {
        connection.execute(statements.join(QLatin1String("; ")), readRows ? &rows : nullptr);
    } catch (const DataError&) {
        // Begun, then refused the claim: nothing of the batch stays open.
        try {
            if (connection.inTransaction()) connection.execute(QStringLiteral("ROLLBACK"));
        } catch (const DataError&) {
        }
        throw;
    }
    m_open = true;
    if (readRows) m_claimedRows = std::move(rows);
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

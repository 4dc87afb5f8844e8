#include "data/WriteBatch.h"

#include "data/Connection.h"
#include "data/DataError.h"

#include <QSqlError>
#include <exception>

namespace corvane {

WriteBatch::WriteBatch(Connection& connection, OnError onError)
    : m_connection(connection), m_db(connection.database()), m_onError(onError),
      m_exceptions(std::uncaught_exceptions())
{
    connection.restoreServer(); // a server that is back is connected to again first
    m_open = m_db.isOpen() && !connection.inTransaction() && m_db.transaction();
}

WriteBatch::~WriteBatch()
{
    if (!m_open) return;
    if (m_onError == OnError::WriteNothing && std::uncaught_exceptions() > m_exceptions) {
        m_db.rollback();
        return;
    }
    if (!m_db.commit()) m_db.rollback();
}

void WriteBatch::commit()
{
    if (!m_open) return;
    m_open = false;
    if (m_db.commit()) return;
    const QString lost = m_connection.lostServerText();
    const QString reason = lost.isEmpty() ? m_db.lastError().text() : lost;
    m_db.rollback();
    throw DataError(QStringLiteral("The changes could not be written to %1: %2")
                        .arg(m_connection.displayName(), reason));
}

} // namespace corvane

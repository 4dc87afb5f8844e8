#include "data/WriteBatch.h"

#include "data/Connection.h"
#include "data/DataError.h"

#include <QSqlError>

namespace corvane {

WriteBatch::WriteBatch(Connection& connection) : m_db(connection.database())
{
    m_open = m_db.isOpen() && m_db.transaction();
}

WriteBatch::~WriteBatch()
{
    if (m_open && !m_db.commit()) m_db.rollback();
}

void WriteBatch::commit()
{
    if (!m_open) return;
    m_open = false;
    if (m_db.commit()) return;
    const QString reason = m_db.lastError().text();
    m_db.rollback();
    throw DataError(QStringLiteral("The changes could not be written to %1: %2")
                        .arg(m_db.databaseName(), reason));
}

} // namespace corvane

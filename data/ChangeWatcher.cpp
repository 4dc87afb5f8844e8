#include "data/ChangeWatcher.h"

#include "data/Connection.h"

namespace corvane {

ChangeWatcher::ChangeWatcher(Connection* connection, int intervalMs) : m_connection(connection)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_connection->checkForChanges(); });
    m_timer.start();
}

} // namespace corvane

#pragma once

#include <QObject>
#include <QTimer>

namespace corvane {

class Connection;

// The idle timer of a connection: it has the connection look for changes saved elsewhere (and,
// on a server, for a lost connection) whenever the thread's event loop is free.
class ChangeWatcher : public QObject
{
    Q_OBJECT
public:
    ChangeWatcher(Connection* connection, int intervalMs);

private:
    Connection* m_connection;
    QTimer m_timer;
};

} // namespace corvane

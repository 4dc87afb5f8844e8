#pragma once

#include <QSqlDatabase>

namespace corvane {

class Connection;

// Many row saves written to the file as one: every save of a long walk would otherwise wait for
// the disk on its own (a print of 700 tools took 17 seconds). What was saved stays saved also
// when the walk stops on an error, as if each save had been written at once. Without a
// transaction of its own (one is open already), the saves are written one by one.
class WriteBatch
{
public:
    explicit WriteBatch(Connection& connection);
    ~WriteBatch(); // writes what was saved
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // Writes what was saved; throws DataError when the file refuses it.
    void commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace corvane

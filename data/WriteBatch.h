#pragma once

#include <QString>

namespace corvane {

class Connection;

// Many row saves written to the database as one transaction: every save of a long walk would
// otherwise wait for the disk on its own (a print of 700 tools took 17 seconds), and another
// station on the same server sees all of the walk or none of it. Without a transaction of its
// own (one is open already), the saves are part of that one.
//
// When the walk stops on an error, what was saved is written all the same (KeepSaved, as if each
// save had been written at once), or nothing of it is (WriteNothing: renumbering a list, moving a
// tool, copying a list, where half the work would leave the list in a state nobody made).
//
// On a file the transaction takes the file's write lock at once (waiting for another program's
// as long as a save would), so two programs' walks never meet half way.
class WriteBatch
{
public:
    enum class OnError { KeepSaved, WriteNothing };

    // Throws LockedError when another program's write lock was waited out, DataError when the
    // database cannot be reached.
    explicit WriteBatch(Connection& connection, OnError onError = OnError::KeepSaved);
    ~WriteBatch(); // writes what was saved, or with WriteNothing while an error unwinds, drops it
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // Keeps other walks off the row `key` of `table` until the batch ends (on a server, a row
    // lock taken now; a file's write lock covers every row already). Walks over one tool list
    // claim its Programs row first, so two stations' walks on a list take turns and never wait
    // for each other in a circle.
    void claim(const QString& table, qint64 key);

    // Writes what was saved; throws DataError when the database refuses it.
    void commit();

private:
    Connection& m_connection;
    OnError m_onError;
    int m_exceptions = 0;
    bool m_open = false;
};

} // namespace corvane

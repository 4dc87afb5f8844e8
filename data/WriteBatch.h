#pragma once

#include <QString>
#include <QVector>
#include <optional>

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

    // A row the batch keeps other walks off until it ends (on a server, a row lock taken as
    // the batch begins; a file's write lock covers every row already), and the table of its
    // detail rows, whose keys are read under the claim. Walks over one tool list claim its
    // Programs row, so two stations' walks on a list take turns and never wait for each other
    // in a circle.
    struct Claim
    {
        QString table;
        qint64 key = 0;
        QString detailTable; // empty: no detail rows read
        QString linkColumn;  // of detailTable, holding `key`
    };

    // Throws LockedError when another program's write lock (or another station's claim) was
    // waited out, DataError when the database cannot be reached. The claim is taken and the
    // detail keys read in the round trip that begins the transaction.
    explicit WriteBatch(Connection& connection, OnError onError = OnError::KeepSaved);
    WriteBatch(Connection& connection, OnError onError, const Claim& claim);
    ~WriteBatch(); // writes what was saved, or with WriteNothing while an error unwinds, drops it
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    // The keys of the claimed row's detail rows as stored when the claim was taken, in no
    // particular order; none when the batch joined a transaction open already (its claim is
    // that transaction's).
    const std::optional<QVector<qint64>>& claimedRows() const { return m_claimedRows; }

    // Writes what was saved; throws DataError when the database refuses it.
    void commit();

private:
    Connection& m_connection;
    OnError m_onError;
    int m_exceptions = 0;
    bool m_open = false;
    std::optional<QVector<qint64>> m_claimedRows;
};

} // namespace corvane

#pragma once

#include "data/Schema.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace corvane {

class Dataset;
class ChangeWatcher;

// A change saved by another station or program, as the open views are told of it (on a server,
// from the notice its save sent).
struct SavedChange
{
    enum Kind { Inserted, Updated, Deleted };
    QString table; // as the schema spells it
    Kind kind = Updated;
    qint64 key = 0;
    QList<qint64> lists; // the tool lists the row belonged to before and after (Tool8)
    QStringList fields;  // of an update: the fields it changed
};

// One database (a `TDAODatabase` in the windows' terms): an SQLite file, or a database on a
// PostgreSQL server named by a connection string (see ServerAddress). The file must exist:
// connecting never creates a database, and a file that is not a usable database is refused with a
// clear message and left untouched. Saves are durable when they return: rollback journal with
// synchronous=EXTRA, so the folder is synced once the journal is gone and a power cut cannot roll
// a finished save back. Whoever uses a connection does not need to know which engine it talks
// to: identifiers go through quote(), orderings through sortTerm().
class Connection
{
public:
    struct Column
    {
        QString name;
        schema::Kind kind;
        bool primaryKey;
        bool noCase = false; // compared without regard to letter case
    };
    struct Index
    {
        QString name;
        QStringList columns;
        bool unique;
    };

    explicit Connection(const QString& componentName = QStringLiteral("DAODatabase"));
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& componentName() const { return m_componentName; }

    // The file of the connection; it cannot change while connected.
    void setDatabaseName(const QString& path);
    const QString& databaseName() const { return m_path; }

    void connect();    // throws DataError
    void disconnect(); // closes every view on the connection first
    bool isConnected() const { return m_connected; }

    QSqlDatabase database() const;
    schema::Engine engine() const { return m_engine; }
    bool isServer() const { return m_engine == schema::Engine::Postgres; }
    sqlite3* handle() const;         // the SQLite file's own handle; null on a server
    pg_conn* serverHandle() const;   // the server connection's own handle; null for a file
    // The server's connection keywords (without a password), for a second connection of its own.
    const QString& serverKeywords() const { return m_serverKeywords; }
    // The database as named in messages: the file, or user@host/dbname of a server.
    QString displayName() const;

    // Whether a transaction is open on the connection (a WriteBatch, for one).
    bool inTransaction() const;

    // An identifier (table or column) quoted as this database stores it.
    QString quote(const QString& identifier) const;
    // What a column of a table is ordered and compared by: text indexed without regard to letter
    // case is compared through lower() on a server (an SQLite file declares it COLLATE NOCASE).
    QString sortTerm(const QString& table, const QString& column);
    // The text of a failure of the server connection, for messages: a lost connection, or a
    // server that does not answer, says so. Empty on a file or while the connection is sound.
    QString lostServerText() const;
    // True the first time it is asked after the server connection was lost (to tell it once).
    bool noteServerLost();
    // A lost server connection is made again when the server is back: every read or save on a
    // server asks for it first. True when the connection is sound (always on a file). Statements
    // prepared before are prepared again: serverSession() counts the connections made. The
    // attempt waits at most `waitMs` for the server (none while a NoWait lives); an attempt not
    // finished by then goes on in the background, driven by the idle timer.
    bool restoreServer(int waitMs = ServerAnswerMs);
    int serverSession() const { return m_serverSession; }

    // On a server: sends a statement through `send` (one of libpq's PQsend... calls) and waits
    // for the answer, at most ServerAnswerMs: a server that does not answer by then is given up
    // (the connection is dropped, and made again once the server answers). Returns the last
    // result, which the caller clears; throws DataError when the server is lost or silent.
    pg_result* serverCall(const std::function<int(pg_conn*)>& send);
    // Runs a statement that returns no rows (BEGIN, COMMIT ...) on either engine; throws
    // LockedError when another program's lock was waited out, DataError otherwise. `sql` may
    // hold several statements, sent to a server in one round trip; `firstColumn`, when given,
    // gets the first column of the rows they return as numbers (on a server, the last one's).
    void execute(const QString& sql, QVector<qint64>* firstColumn = nullptr);

    // Whether the connection to the server is encrypted (TLS), and how, for the Settings window:
    // "encrypted (TLSv1.3, TLS_AES_256_GCM_SHA384)" or "not encrypted"; empty for a file.
    bool isEncrypted() const;
    QString encryption() const;

    // Live changes: every ChangeIntervalMs of idle time the connection looks for changes saved
    // elsewhere (notices from the server, PRAGMA data_version of a file) and has the open views
    // read the rows or keys concerned again; on a server it also notices a lost connection and
    // connects again once the server is back. Runs in the thread that connected, from its event
    // loop; checkForChanges() does the same at once.
    void checkForChanges();
    // The channel of the server's notices of saved changes: a save sends
    // "<table> <i|u|d> <key> <lists or -> <fields or ->" on it (see TableAccess).
    static constexpr const char* ChangeChannel = "corvane_changes";
    // Told when the server connection is lost (true, with the message) and when it is back.
    std::function<void(bool lost, const QString& message)> serverStateChanged;

    // Structure of a table as the file has it (cached while connected). Throws for a missing table.
    const QList<Column>& columns(const QString& table);
    const QList<Index>& indexes(const QString& table);
    QString tableName(const QString& table); // spelled as in the file; throws when missing

    // The first column of every row of a statement that takes no parameters, as whole numbers:
    // how views read their keys. It goes through the engine's own interface, since a list of
    // 100,000 keys read value by value through Qt SQL takes twice as long.
    QVector<qint64> readKeys(const QString& sql);

    // Locks held by another program. A read that waits out the lock timeout marks the connection
    // locked out: until a read or save succeeds again, further work waits only briefly and the
    // reads that paint the grids not at all, so the window keeps answering while another program
    // holds the file. Returns true when the mark is new (the failure is to be reported).
    bool noteLocked();
    void noteUnlocked(); // a read or a save went through
    bool isLockedOut() const { return m_lockedOut; }
    // While one lives, a lock held by another program fails at once instead of being waited for
    // (the connection must be open).
    class NoWait
    {
    public:
        explicit NoWait(Connection* connection);
        ~NoWait();
        NoWait(const NoWait&) = delete;
        NoWait& operator=(const NoWait&) = delete;

    private:
        Connection* m_connection;
    };

    static constexpr int LockTimeoutMs = 5000;      // waiting for another program's lock
    static constexpr int LockedOutTimeoutMs = 250;  // the same while the connection is locked out
    // On a server: another station's row lock is waited for this long, a statement may run this
    // long on the server, and a server that has not answered after ServerAnswerMs (or could not
    // be connected to in ConnectTimeoutS) is reported as not answering.
    static constexpr int ServerLockTimeoutMs = 3000;
    static constexpr int ServerStatementTimeoutMs = 4000;
    static constexpr int ServerAnswerMs = 5000;
    static constexpr int ConnectTimeoutS = 5;
    static constexpr int ChangeIntervalMs = 200;

    // Checks that `path` is a database file this program can open; throws DataError saying what
    // the file is otherwise. Reads the file's header only.
    static void checkFile(const QString& path);

private:
    friend class Dataset;
    void attach(Dataset* ds);
    void detach(Dataset* ds);

    void connectServer();
    // The server connection is unusable: it is dropped, and made again later.
    void abandonServer(bool silent);
    void serverSessionStarted();
    void dispatchChanges(const QList<SavedChange>& changes, bool everything);
    void connectedAgain();
    bool m_notAnswering = false; // the last server call was given up unanswered
    bool m_reconnecting = false; // an attempt to connect again is under way
    int m_reconnectPoll = 0;     // what that attempt waits for: libpq's polling status
    qint64 m_reconnectSince = 0;
    bool m_lostTold = false;  // serverStateChanged was told of the loss
    bool m_batchOpen = false; // a transaction was begun through execute() and not ended
    int m_noWait = 0;         // NoWait objects alive
    std::unique_ptr<ChangeWatcher> m_watcher;
    qint64 m_dataVersion = -1;        // of a file, as last seen
    bool m_refreshEverything = false; // the views read again at the next look
    sqlite3_stmt* m_dataVersionStmt = nullptr;
    QString m_componentName;
    schema::Engine m_engine = schema::Engine::Sqlite;
    QString m_serverKeywords;
    QString m_displayName;
    QString m_path;
    QString m_sqlName;
    bool m_connected = false;
    bool m_lockedOut = false;
    bool m_lostReported = false;
    int m_serverSession = 0;
    int m_backendPid = 0;
    QList<Dataset*> m_datasets;
    void setLockTimeout(int ms);
    struct TableInfo
    {
        QString name;
        QList<Column> columns;
        QList<Index> indexes;
        bool indexesRead = false;
    };
    QList<TableInfo> m_tables;
    TableInfo& tableInfo(const QString& table);
};

// The engine's own handle of an open Qt SQL connection; null for another engine.
sqlite3* sqliteHandle(const QSqlDatabase& db);

// The text of the engine's last error on a query, for messages.
QString sqlErrorText(const class QSqlQuery& q);

} // namespace corvane

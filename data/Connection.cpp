#include "data/Connection.h"

#include "data/ChangeWatcher.h"
#include "data/DataError.h"
#include "data/DatabaseFile.h"
#include "data/Dataset.h"
#include "data/RawStatement.h"
#include "data/ServerAddress.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>
#include <atomic>
#include <cerrno>
#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>

namespace corvane {

namespace {

std::atomic<int> connectionSerial{0};

QString displayPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Waits until the socket can be read (or written); false when `ms` ran out first.
bool waitForSocket(int fd, bool forWrite, qint64 ms)
{
    if (fd < 0) return false;
    pollfd p{fd, short(forWrite ? POLLOUT : POLLIN), 0};
    int r;
    do {
        r = ::poll(&p, 1, int(std::clamp<qint64>(ms, 0, 1 << 30)));
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

struct ResultDeleter
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A notice of a saved change: "<table> <i|u|d> <key> <lists or -> <fields or ->".
bool parseChange(const QByteArray& payload, SavedChange* change)
{
    const QList<QByteArray> parts = payload.split(' ');
    if (parts.size() < 3 || parts[1].size() != 1) return false;
    const schema::TableDef* def = schema::knownTable(QString::fromUtf8(parts[0]));
    change->table = def ? def->name : QString::fromUtf8(parts[0]);
    switch (parts[1].at(0)) {
    case 'i':
        change->kind = SavedChange::Inserted;
        break;
    case 'd':
        change->kind = SavedChange::Deleted;
        break;
    default:
        change->kind = SavedChange::Updated;
    }
    bool ok = false;
    change->key = parts[2].toLongLong(&ok);
    for (const QByteArray& list : parts.value(3).split(',')) {
        bool isNumber = false;
        const qint64 value = list.toLongLong(&isNumber);
        if (isNumber && !change->lists.contains(value)) change->lists.append(value);
    }
    const QByteArray fields = parts.value(4);
    if (!fields.isEmpty() && fields != "-")
        for (const QByteArray& f : fields.split(','))
            change->fields.append(QString::fromUtf8(f));
    return ok;
}

} // namespace

QString sqlErrorText(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    QString text = e.databaseText();
    if (text.isEmpty()) text = e.text();
    return text;
}

Connection::Connection(const QString& componentName)
    : m_componentName(componentName),
      m_sqlName(QStringLiteral("corvane-%1").arg(connectionSerial.fetch_add(1)))
{
}

Connection::~Connection()
{
    disconnect();
    for (Dataset* ds : std::as_const(m_datasets))
        ds->m_connection = nullptr;
}

void Connection::setDatabaseName(const QString& path)
{
    if (m_connected)
        throw DataError(QStringLiteral("%1: Cannot perform this operation on an open database")
                            .arg(m_componentName));
    m_path = path;
}

void Connection::checkFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw DataError(QStringLiteral("Could not find file '%1'.").arg(displayPath(path)));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("Could not open file '%1': %2.")
                            .arg(displayPath(path), f.errorString()));
    const QByteArray head = f.read(100);
    const qint64 size = f.size();
    const DatabaseFileKind kind = databaseFileKind(head);
    if (kind == DatabaseFileKind::Empty)
        throw DataError(QStringLiteral("The file '%1' is empty; it is not a Corvane database.")
                            .arg(displayPath(path)));
    if (kind == DatabaseFileKind::Access)
        throw DataError(QStringLiteral("The file '%1' is a Microsoft Access database. Corvane "
                                       "cannot open it directly; convert it first with: %2 "
                                       "(and use the files it writes there).")
                            .arg(displayPath(path), accessImportCommand(path)));
    if (kind != DatabaseFileKind::Sqlite || head.size() < 100)
        throw DataError(
            QStringLiteral("The file '%1' is not a Corvane database.").arg(displayPath(path)));
    // The header gives the page size and, when it is current, the number of pages: a file shorter
    // than that has lost its end.
    const auto* bytes = reinterpret_cast<const uchar*>(head.constData());
    quint32 pageSize = qFromBigEndian<quint16>(bytes + 16);
    if (pageSize == 1) pageSize = 65536;
    const quint32 pages = qFromBigEndian<quint32>(bytes + 28);
    const quint32 changeCounter = qFromBigEndian<quint32>(bytes + 24);
    const quint32 validFor = qFromBigEndian<quint32>(bytes + 92);
    const bool badPageSize = pageSize < 512 || (pageSize & (pageSize - 1)) != 0;
    const bool truncated =
        !badPageSize && ((size % pageSize) != 0 || (pages != 0 && changeCounter == validFor &&
                                                    quint64(size) < quint64(pages) * pageSize));
    if (badPageSize || truncated)
        throw DataError(QStringLiteral("The database '%1' is damaged (the file is incomplete) and "
                                       "cannot be opened.")
                            .arg(displayPath(path)));
}

void Connection::connectServer()
{
    const ServerAddress address(m_path);
    m_displayName = address.display();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_sqlName);
    if (!db.isValid()) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_sqlName);
        throw DataError(QStringLiteral("Corvane cannot reach the database server %1: the "
                                       "PostgreSQL driver of Qt (package libqt6sql6-psql) is "
                                       "not installed.")
                            .arg(m_displayName));
    }
    // Every keyword goes through the driver's connect options, which it hands to libpq as they
    // stand. A wait for another station's row lock ends like a wait for a locked file; a server
    // that does not answer is given up after a few seconds at every step: connecting, a
    // statement on the server, and (over TCP) a peer that stopped acknowledging or vanished.
    const QString keywords =
        address.keywordsWith({{QStringLiteral("connect_timeout"), QString::number(ConnectTimeoutS)},
                              {QStringLiteral("keepalives"), QStringLiteral("1")},
                              {QStringLiteral("keepalives_idle"), QStringLiteral("5")},
                              {QStringLiteral("keepalives_interval"), QStringLiteral("2")},
                              {QStringLiteral("keepalives_count"), QStringLiteral("2")},
                              {QStringLiteral("tcp_user_timeout"), QString::number(ServerAnswerMs)},
                              {QStringLiteral("client_encoding"), QStringLiteral("UTF8")}},
                             QStringLiteral("-c lock_timeout=%1 -c statement_timeout=%2")
                                 .arg(ServerLockTimeoutMs)
                                 .arg(ServerStatementTimeoutMs));
    db.setConnectOptions(keywords);
    if (!db.open()) {
        // libpq breaks its text over indented lines: one paragraph reads better in a message.
        const QString text = (db.lastError().databaseText().trimmed().isEmpty()
                                  ? db.lastError().text()
                                  : db.lastError().databaseText())
                                 .simplified();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_sqlName);
        const bool login = text.contains(QLatin1String("password"), Qt::CaseInsensitive) ||
                           text.contains(QLatin1String("authentication"), Qt::CaseInsensitive) ||
                           text.contains(QLatin1String("role \""), Qt::CaseInsensitive);
        if (login)
            throw DataError(QStringLiteral("Could not log in to the database server %1 as the "
                                           "user %2: %3\nA password is given in the file "
                                           "~/.pgpass of the station's user, never in Corvane's "
                                           "settings.")
                                .arg(address.host(), address.user(), text));
        throw DataError(QStringLiteral("Could not connect to the database server %1 (database "
                                       "%2, user %3): %4")
                            .arg(address.host(),
                                 address.database().isEmpty() ? QStringLiteral("as the user's")
                                                              : address.database(),
                                 address.user(), text));
    }
    m_serverKeywords = keywords;
    m_engine = schema::Engine::Postgres;
}

void Connection::serverSessionStarted()
{
    pg_conn* conn = serverHandle();
    if (!conn) return;
    // Notices of the server (a role's missing rights, ...) are not the user's business.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    m_backendPid = PQbackendPID(conn);
    try {
        execute(QStringLiteral("LISTEN %1").arg(QLatin1String(ChangeChannel)));
    } catch (const DataError&) {
        // Without notices the views still read what they show when it is asked for.
    }
}

void Connection::connect()
{
    if (m_connected) return;
    m_engine = schema::Engine::Sqlite;
    m_displayName = displayPath(m_path);
    m_notAnswering = m_reconnecting = m_lostTold = false;
    m_dataVersion = -1;
    m_refreshEverything = false;
    if (ServerAddress::isServerAddress(m_path)) {
        connectServer();
        m_connected = true;
        m_lockedOut = false;
        m_lostReported = false;
        m_tables.clear();
        serverSessionStarted();
        m_batchOpen = false;
        if (QCoreApplication::instance())
            m_watcher = std::make_unique<ChangeWatcher>(this, ChangeIntervalMs);
        return;
    }
    checkFile(m_path);
    {
        // A file left in WAL mode needs its -wal and -shm files and is switched back to the
        // rollback journal on opening: neither works on a file or folder that cannot be written,
        // and the engine would only say "disk I/O error" and leave those files behind.
        QFile f(m_path);
        const QFileInfo info(m_path);
        if (f.open(QIODevice::ReadOnly) && isWalMode(f.read(100)) &&
            (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable()))
            throw DataError(QStringLiteral("The database '%1' cannot be opened: it was left in "
                                           "WAL journal mode and cannot be written here (%2 is "
                                           "read-only). Corvane must switch it back to its "
                                           "rollback journal when it opens it: make it writable "
                                           "and open it again.")
                                .arg(displayPath(m_path),
                                     info.isWritable() ? QStringLiteral("its folder")
                                                       : QStringLiteral("the file")));
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_sqlName);
        db.setDatabaseName(m_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LockTimeoutMs));
        if (!db.open()) {
            const QString text = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_sqlName);
            throw DataError(QStringLiteral("Could not open the database '%1': %2")
                                .arg(displayPath(m_path), text));
        }
        QSqlQuery q(db);
        // A file that only looks like a database fails here, before anything is written.
        bool ok = q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        QString failure = ok ? QString() : sqlErrorText(q);
        // A save that a crash left unfinished is rolled back by the first open, which rewrites
        // the file and deletes the journal: a read-only file is refused for it, a read-only
        // folder fails as a "disk I/O error" when the journal cannot be deleted.
        const QString journal = m_path + QLatin1String("-journal");
        const int code = !ok && sqliteHandle(db) ? sqlite3_extended_errcode(sqliteHandle(db)) : 0;
        if (code == SQLITE_READONLY_ROLLBACK ||
            ((code & 0xff) == SQLITE_IOERR && QFileInfo(journal).size() > 0)) {
            const QString blocker = unfinishedSaveBlocker(m_path);
            if (code == SQLITE_READONLY_ROLLBACK || !blocker.isEmpty())
                failure = QStringLiteral("it holds a save that a crash left unfinished (%1 "
                                         "beside it), which cannot be rolled back while %2 is "
                                         "read-only. Make it writable and open it again.")
                              .arg(displayPath(journal),
                                   blocker.isEmpty() ? QStringLiteral("the file") : blocker);
        }
        if (ok && q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next() &&
            q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            ok = q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        // EXTRA also syncs the folder once the journal is deleted, so that a save reported done
        // cannot come back as a hot journal after a power cut.
        if (ok) ok = q.exec(QStringLiteral("PRAGMA synchronous=EXTRA"));
        if (!ok) {
            if (failure.isEmpty()) failure = sqlErrorText(q);
            q = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_sqlName);
            throw DataError(QStringLiteral("The database '%1' cannot be opened: %2")
                                .arg(displayPath(m_path), failure));
        }
    }
    m_connected = true;
    m_lockedOut = false;
    m_tables.clear();
    // The file as it is now: what another program saves from here on is a change.
    checkForChanges();
    if (QCoreApplication::instance())
        m_watcher = std::make_unique<ChangeWatcher>(this, ChangeIntervalMs);
}

bool Connection::noteLocked()
{
    if (m_lockedOut || !m_connected) return false;
    m_lockedOut = true;
    setLockTimeout(LockedOutTimeoutMs);
    return true;
}

void Connection::noteUnlocked()
{
    if (!m_lockedOut || !m_connected) return;
    m_lockedOut = false;
    setLockTimeout(LockTimeoutMs);
}

void Connection::setLockTimeout(int ms)
{
    if (sqlite3* db = handle()) sqlite3_busy_timeout(db, ms);
    // On a server, row locks are waited for with lock_timeout, set once when connecting.
}

Connection::NoWait::NoWait(Connection* connection) : m_connection(connection)
{
    ++m_connection->m_noWait;
    m_connection->setLockTimeout(0);
}

Connection::NoWait::~NoWait()
{
    --m_connection->m_noWait;
    if (m_connection->isConnected())
        m_connection->setLockTimeout(m_connection->m_lockedOut ? LockedOutTimeoutMs
                                                                : LockTimeoutMs);
}

void Connection::disconnect()
{
    if (!m_connected) return;
    m_watcher.reset();
    for (Dataset* ds : std::as_const(m_datasets))
        ds->close();
    m_tables.clear();
    m_reconnecting = false;
    // A statement left prepared would keep the file open: the driver's close would fail.
    if (m_dataVersionStmt) {
        sqlite3_finalize(m_dataVersionStmt);
        m_dataVersionStmt = nullptr;
    }
    m_dataVersion = -1;
    {
        QSqlDatabase db = QSqlDatabase::database(m_sqlName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_sqlName);
    m_connected = false;
}

QSqlDatabase Connection::database() const
{
    if (!m_connected)
        throw DataError(QStringLiteral("%1: The database is not open").arg(m_componentName));
    return QSqlDatabase::database(m_sqlName, false);
}

sqlite3* Connection::handle() const
{
    return sqliteHandle(database());
}

pg_conn* Connection::serverHandle() const
{
    if (!isServer()) return nullptr;
    const QVariant h = database().driver()->handle();
    // The driver names libpq's handle by its struct's name or its typedef's.
    if (!h.isValid() ||
        (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<pg_conn* const*>(h.constData());
}

bool Connection::inTransaction() const
{
    if (!m_connected) return false;
    if (pg_conn* conn = serverHandle()) {
        const PGTransactionStatusType status = PQtransactionStatus(conn);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
    }
    sqlite3* db = handle();
    return db && !sqlite3_get_autocommit(db);
}

QString Connection::displayName() const
{
    return m_displayName.isEmpty() ? displayPath(m_path) : m_displayName;
}

QString Connection::quote(const QString& identifier) const
{
    // A server keeps the names of Corvane's tables in lower case; rowid and the like as well.
    return schema::quoted(isServer() ? identifier.toLower() : identifier);
}

QString Connection::sortTerm(const QString& table, const QString& column)
{
    if (isServer())
        for (const Column& c : columns(table))
            if (c.noCase && c.name.compare(column, Qt::CaseInsensitive) == 0)
                return QStringLiteral("lower(%1)").arg(quote(column));
    return quote(column);
}

bool Connection::restoreServer(int waitMs)
{
    if (!m_connected || !isServer()) return true;
    pg_conn* conn = serverHandle();
    if (!conn) return false;
    if (!m_reconnecting && PQstatus(conn) == CONNECTION_OK) return true;
    if (m_batchOpen) return false;
    if (m_noWait > 0) waitMs = 0;
    const qint64 attemptMs = qint64(ConnectTimeoutS) * 1000;
    // An attempt that has not got through in the connect time is started again.
    if (m_reconnecting && monotonicMs() - m_reconnectSince > attemptMs) m_reconnecting = false;
    if (!m_reconnecting) {
        // The same connection string, timeouts included; a session of its own again.
        if (!PQresetStart(conn)) return false;
        m_reconnecting = true;
        m_reconnectSince = monotonicMs();
        m_reconnectPoll = PGRES_POLLING_WRITING;
    }
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        const qint64 attemptLeft = attemptMs - (monotonicMs() - m_reconnectSince);
        const qint64 wait = std::max<qint64>(0, std::min(deadline.remainingTime(), attemptLeft));
        if (!waitForSocket(PQsocket(conn), m_reconnectPoll == PGRES_POLLING_WRITING, wait)) {
            if (attemptLeft <= 0) {
                m_reconnecting = false;
                m_notAnswering = true;
            }
            return false;
        }
        m_reconnectPoll = PQresetPoll(conn);
        if (m_reconnectPoll == PGRES_POLLING_OK) {
            m_reconnecting = false;
            connectedAgain();
            return true;
        }
        if (m_reconnectPoll == PGRES_POLLING_FAILED) {
            m_reconnecting = false;
            return false;
        }
    }
}

void Connection::connectedAgain()
{
    ++m_serverSession;
    m_lostReported = false;
    m_notAnswering = false;
    serverSessionStarted();
    // Whatever was saved elsewhere meanwhile went unnoticed: the views read again, from the idle
    // timer (not from inside the read or save that connected).
    m_refreshEverything = true;
    if (m_lostTold) {
        m_lostTold = false;
        if (serverStateChanged) serverStateChanged(false, QString());
    }
}

void Connection::abandonServer(bool silent)
{
    if (!silent) m_notAnswering = true;
    pg_conn* conn = serverHandle();
    if (!conn) return;
    // An answer that comes later must not be taken for the answer to another statement: the
    // connection goes, and libpq sees it gone at once.
    ::shutdown(PQsocket(conn), SHUT_RDWR);
    PQconsumeInput(conn);
}

pg_result* Connection::serverCall(const std::function<int(pg_conn*)>& send)
{
    pg_conn* conn = serverHandle();
    if (!conn || m_reconnecting || PQstatus(conn) != CONNECTION_OK)
        throw DataError(lostServerText().isEmpty() ? QStringLiteral("The database is not open")
                                                   : lostServerText());
    if (!send(conn)) {
        const QString why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        const QString lost = lostServerText();
        throw DataError(lost.isEmpty() ? why : lost);
    }
    const QDeadlineTimer deadline(ServerAnswerMs);
    const auto giveUp = [this](PGresult* partial) -> DataError {
        if (partial) PQclear(partial);
        abandonServer(false);
        return DataError(lostServerText());
    };
    int flushed;
    while ((flushed = PQflush(conn)) == 1)
        if (!waitForSocket(PQsocket(conn), true, deadline.remainingTime())) throw giveUp(nullptr);
    if (flushed < 0) throw giveUp(nullptr);
    PGresult* last = nullptr;
    for (;;) {
        while (PQisBusy(conn)) {
            if (!waitForSocket(PQsocket(conn), false, deadline.remainingTime())) throw giveUp(last);
            if (!PQconsumeInput(conn)) {
                if (last) PQclear(last);
                throw DataError(lostServerText());
            }
        }
        PGresult* r = PQgetResult(conn);
        if (!r) break;
        // Of several results the first failure counts, else the last.
        if (last && PQresultStatus(last) == PGRES_FATAL_ERROR) {
            PQclear(r);
            continue;
        }
        if (last) PQclear(last);
        last = r;
    }
    if (!last)
        throw DataError(lostServerText().isEmpty() ? QString::fromUtf8(PQerrorMessage(conn))
                                                   : lostServerText());
    return last;
}

void Connection::execute(const QString& sql, QVector<qint64>* firstColumn)
{
    const QByteArray utf8 = sql.toUtf8();
    if (isServer()) {
        // While a transaction is open, a lost connection is not made again: the statements
        // after it would be written on their own, outside the transaction.
        if (sql == QLatin1String("COMMIT") || sql == QLatin1String("ROLLBACK")) m_batchOpen = false;
        const Result r(serverCall([&](pg_conn* c) { return PQsendQuery(c, utf8.constData()); }));
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            if (sql.startsWith(QLatin1String("BEGIN"))) m_batchOpen = true;
            if (firstColumn) {
                const int rows = PQntuples(r.get());
                firstColumn->clear();
                firstColumn->reserve(rows);
                for (int i = 0; i < rows; ++i)
                    firstColumn->append(std::strtoll(PQgetvalue(r.get(), i, 0), nullptr, 10));
            }
            return;
        }
        const QString text = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
        const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        const QString lost = lostServerText();
        if (!lost.isEmpty()) throw DataError(lost);
        if (state && (qstrcmp(state, "55P03") == 0 || qstrcmp(state, "40P01") == 0))
            throw LockedError(lockedMessage(text));
        throw DataError(text);
    }
    sqlite3* db = handle();
    if (!db) throw DataError(QStringLiteral("%1: The database is not open").arg(m_componentName));
    char* error = nullptr;
    // Rows of every statement reach the callback (of BEGIN and a SELECT, the SELECT's).
    const auto collect = [](void* out, int, char** values, char**) -> int {
        static_cast<QVector<qint64>*>(out)->append(values[0] ? std::strtoll(values[0], nullptr, 10)
                                                             : 0);
        return 0;
    };
    if (firstColumn) firstColumn->clear();
    const int rc = sqlite3_exec(db, utf8.constData(), firstColumn ? +collect : nullptr,
                                firstColumn, &error);
    const QString text = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
    sqlite3_free(error);
    if (rc == SQLITE_OK) return;
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
        noteLocked();
        throw LockedError(lockedMessage(text));
    }
    throw DataError(text);
}

bool Connection::noteServerLost()
{
    if (m_lostReported || lostServerText().isEmpty()) return false;
    m_lostReported = true;
    return true;
}

QString Connection::lostServerText() const
{
    if (!m_connected || !isServer()) return QString();
    pg_conn* conn = serverHandle();
    if (conn && !m_reconnecting && PQstatus(conn) == CONNECTION_OK) return QString();
    if (m_notAnswering)
        return QStringLiteral("The database server %1 does not answer; it may be overloaded or "
                              "stopped, or the network may be down. Corvane connects again by "
                              "itself once it answers.")
            .arg(m_displayName);
    return QStringLiteral("The connection to the database server %1 was lost; the server may "
                          "have stopped or the network may be down. Corvane connects again by "
                          "itself once the server is back.")
        .arg(m_displayName);
}

bool Connection::isEncrypted() const
{
    pg_conn* conn = m_connected ? serverHandle() : nullptr;
    return conn && PQsslInUse(conn);
}

QString Connection::encryption() const
{
    if (!m_connected || !isServer()) return QString();
    pg_conn* conn = serverHandle();
    if (!conn || !PQsslInUse(conn)) return QStringLiteral("not encrypted");
    const char* protocol = PQsslAttribute(conn, "protocol");
    const char* cipher = PQsslAttribute(conn, "cipher");
    return QStringLiteral("encrypted (%1, %2)")
        .arg(QString::fromUtf8(protocol ? protocol : "TLS"),
             QString::fromUtf8(cipher ? cipher : "?"));
}

void Connection::checkForChanges()
{
    if (!m_connected) return;
    QList<SavedChange> changes;
    if (isServer()) {
        pg_conn* conn = serverHandle();
        if (!conn) return;
        if (m_reconnecting || PQstatus(conn) != CONNECTION_OK) {
            if (!m_lostTold) {
                m_lostTold = true;
                const QString text = lostServerText();
                if (serverStateChanged) serverStateChanged(true, text);
                // The first open view says so once, as a grid that finds the server gone does.
                if (noteServerLost())
                    for (Dataset* ds : std::as_const(m_datasets))
                        if (ds->isOpen()) {
                            emit ds->readBlocked(text);
                            break;
                        }
            }
            restoreServer(0);
            return;
        }
        if (PQtransactionStatus(conn) != PQTRANS_IDLE) return;
        // Reads what has come: a connection the server closed shows as lost the next time.
        if (!PQconsumeInput(conn) || PQstatus(conn) != CONNECTION_OK) return;
        while (PGnotify* n = PQnotifies(conn)) {
            SavedChange change;
            if (n->be_pid != m_backendPid && parseChange(QByteArray(n->extra), &change))
                changes.append(change);
            PQfreemem(n);
        }
    } else {
        sqlite3* db = handle();
        if (!db || !sqlite3_get_autocommit(db)) return;
        if (!m_dataVersionStmt && sqlite3_prepare_v2(db, "PRAGMA data_version", -1,
                                                     &m_dataVersionStmt, nullptr) != SQLITE_OK)
            return;
        // Never waits for another program's lock: the next look tries again.
        NoWait noWait(this);
        if (sqlite3_step(m_dataVersionStmt) == SQLITE_ROW) {
            const qint64 version = sqlite3_column_int64(m_dataVersionStmt, 0);
            if (m_dataVersion >= 0 && version != m_dataVersion) m_refreshEverything = true;
            m_dataVersion = version;
        }
        sqlite3_reset(m_dataVersionStmt);
    }
    const bool everything = m_refreshEverything;
    m_refreshEverything = false;
    dispatchChanges(changes, everything);
}

void Connection::dispatchChanges(const QList<SavedChange>& changes, bool everything)
{
    // A view may close another while it follows (a master moving): each is asked only while
    // it is still on the connection.
    const QList<Dataset*> views = m_datasets;
    for (Dataset* ds : views)
        if (m_datasets.contains(ds)) ds->changedElsewhere(changes, everything);
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

Connection::TableInfo& Connection::tableInfo(const QString& table)
{
    for (TableInfo& t : m_tables)
        if (t.name.compare(table, Qt::CaseInsensitive) == 0) return t;
    if (isServer()) {
        // Names are stored in lower case; Corvane's own tables are named as the program spells
        // them, with their kinds as designed (the server's types say less: Yes/No is smallint).
        restoreServer();
        const QByteArray name = table.toUtf8();
        const char* params[] = {name.constData()};
        const Result found(serverCall([&](pg_conn* c) {
            return PQsendQueryParams(c,
                                     "SELECT c.oid::bigint, c.relname FROM pg_class c WHERE "
                                     "c.relkind IN ('r', 'v', 'p', 'm') AND "
                                     "pg_table_is_visible(c.oid) AND lower(c.relname) = lower($1)",
                                     1, nullptr, params, nullptr, nullptr, 0);
        }));
        if (PQresultStatus(found.get()) != PGRES_TUPLES_OK || PQntuples(found.get()) == 0) {
            const QString lost = lostServerText();
            if (!lost.isEmpty()) throw DataError(lost);
            throw DataError(QStringLiteral("The table '%1' does not exist in the database '%2'.")
                                .arg(table, m_displayName));
        }
        const QByteArray oid = PQgetvalue(found.get(), 0, 0);
        const QString stored = QString::fromUtf8(PQgetvalue(found.get(), 0, 1));
        const schema::TableDef* def = schema::knownTable(stored);
        TableInfo info;
        info.name = def ? def->name : stored;
        const char* oidParam[] = {oid.constData()};
        const Result c(serverCall([&](pg_conn* conn) {
            return PQsendQueryParams(
                conn,
                "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attidentity <> '' "
                "FROM pg_attribute a WHERE a.attrelid = $1::bigint::oid AND a.attnum > 0 AND "
                "NOT a.attisdropped ORDER BY a.attnum",
                1, nullptr, oidParam, nullptr, nullptr, 0);
        }));
        if (PQresultStatus(c.get()) != PGRES_TUPLES_OK)
            throw DataError(QString::fromUtf8(PQresultErrorMessage(c.get())).trimmed());
        for (int row = 0; row < PQntuples(c.get()); ++row) {
            const QString name = QString::fromUtf8(PQgetvalue(c.get(), row, 0));
            const int f = def ? def->fieldIndex(name) : -1;
            if (f >= 0) {
                const schema::FieldDef& fd = def->fields[f];
                const bool pk = fd.kind == schema::Kind::Counter;
                info.columns.append({fd.name, fd.kind, pk, fd.noCase});
                continue;
            }
            const QString type = QString::fromUtf8(PQgetvalue(c.get(), row, 1));
            const bool identity = *PQgetvalue(c.get(), row, 2) == 't';
            // The hidden key of a table without a counter is no field.
            if (identity && name == QLatin1String("rowid")) continue;
            schema::Kind kind = identity ? schema::Kind::Counter
                                         : schema::kindOfDeclaredType(type, false);
            if (!identity && type == QLatin1String("text")) kind = schema::Kind::LongText;
            info.columns.append({name, kind, identity});
        }
        // Indexes as designed: the server's own are named per table and may index lower().
        if (def)
            for (const schema::IndexDef& i : def->indexes)
                info.indexes.append({i.name, i.fields, i.unique});
        info.indexesRead = true;
        m_tables.append(info);
        return m_tables.last();
    }
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND "
                             "name = ? COLLATE NOCASE"));
    q.addBindValue(table);
    if (!q.exec() || !q.next())
        throw DataError(QStringLiteral("The table '%1' does not exist in the database '%2'.")
                            .arg(table, displayPath(m_path)));
    TableInfo info;
    info.name = q.value(0).toString();
    q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(info.name));
    while (q.next()) {
        const bool pk = q.value(5).toInt() > 0;
        info.columns.append(
            {q.value(1).toString(), schema::kindOfDeclaredType(q.value(2).toString(), pk), pk});
    }
    m_tables.append(info);
    return m_tables.last();
}

const QList<Connection::Column>& Connection::columns(const QString& table)
{
    return tableInfo(table).columns;
}

QString Connection::tableName(const QString& table)
{
    return tableInfo(table).name;
}

const QList<Connection::Index>& Connection::indexes(const QString& table)
{
    TableInfo& info = tableInfo(table);
    if (!info.indexesRead) {
        QSqlQuery q(database());
        q.exec(QStringLiteral("PRAGMA index_list(\"%1\")").arg(info.name));
        QList<Index> found;
        while (q.next())
            found.append({q.value(1).toString(), {}, q.value(2).toInt() != 0});
        for (Index& idx : found) {
            QSqlQuery c(database());
            c.exec(QStringLiteral("PRAGMA index_info(\"%1\")").arg(idx.name));
            while (c.next())
                idx.columns.append(c.value(2).toString());
        }
        // An INTEGER PRIMARY KEY is the table's own order and has no index entry of its own.
        info.indexes = found;
        info.indexesRead = true;
    }
    return info.indexes;
}

QVector<qint64> Connection::readKeys(const QString& sql)
{
    QVector<qint64> keys;
    if (isServer()) {
        restoreServer();
        // Whole numbers in binary: a list of 100,000 keys is read in one round trip.
        const QByteArray utf8 = sql.toUtf8();
        PGresult* r = serverCall([&](pg_conn* c) {
            return PQsendQueryParams(c, utf8.constData(), 0, nullptr, nullptr, nullptr, nullptr, 1);
        });
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const QString text = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            const bool locked =
                state && (qstrcmp(state, "55P03") == 0 || qstrcmp(state, "40P01") == 0);
            PQclear(r);
            const QString lost = lostServerText();
            if (!lost.isEmpty()) throw DataError(lost);
            if (locked) {
                noteLocked();
                throw LockedError(lockedMessage(text));
            }
            throw DataError(text);
        }
        const int n = PQntuples(r);
        keys.resize(n);
        const bool wide = PQfsize(r, 0) == 8;
        for (int i = 0; i < n; ++i) {
            const auto* v = reinterpret_cast<const uchar*>(PQgetvalue(r, i, 0));
            keys[i] = PQgetisnull(r, i, 0) ? 0
                      : wide ? qint64(qFromBigEndian<quint64>(v))
                             : qint64(qint32(qFromBigEndian<quint32>(v)));
        }
        PQclear(r);
        noteUnlocked();
        return keys;
    }
    sqlite3* db = handle();
    if (!db) {
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (!q.exec(sql)) throw DataError(sqlErrorText(q));
        while (q.next())
            keys.append(q.value(0).toLongLong());
        return keys;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
        throw DataError(QString::fromUtf8(sqlite3_errmsg(db)));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        keys.append(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        noteLocked();
        throw LockedError(lockedMessage(QString::fromUtf8(sqlite3_errstr(rc))));
    }
    if (rc != SQLITE_DONE) throw DataError(QString::fromUtf8(sqlite3_errmsg(db)));
    noteUnlocked();
    return keys;
}

void Connection::attach(Dataset* ds)
{
    if (!m_datasets.contains(ds)) m_datasets.append(ds);
}

void Connection::detach(Dataset* ds)
{
    m_datasets.removeAll(ds);
}

} // namespace corvane

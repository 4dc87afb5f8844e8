#include "data/BackgroundKeys.h"

#include "data/Connection.h"
#include "data/DataError.h"

#include <QDeadlineTimer>
#include <QtEndian>
#include <cerrno>
#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace corvane {

BackgroundKeys::BackgroundKeys(const QString& file, const QString& sql, std::function<void()> done,
                               bool server)
    : m_done(std::move(done)), m_server(server),
      m_wake(server ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1),
      m_thread([this, file, sql] { run(file, sql); })
{
}

BackgroundKeys::~BackgroundKeys()
{
    m_stop = true;
    {
        // A server's reading is woken from its wait for the server; a file's is interrupted.
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_db) sqlite3_interrupt(m_db);
    }
    if (m_wake >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    }
    m_thread.join();
    if (m_wake >= 0) ::close(m_wake);
}

namespace {

// Waits a short while for the socket, or until `wake` is signalled; false when the socket is
// not ready.
bool socketReady(int fd, bool forWrite, int ms, int wake)
{
    if (fd < 0) return false;
    pollfd p[2]{{fd, short(forWrite ? POLLOUT : POLLIN), 0}, {wake, POLLIN, 0}};
    int r;
    do {
        r = ::poll(p, wake >= 0 ? 2 : 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0 && p[0].revents != 0;
}

const QString kNoAnswer = QStringLiteral("the database server does not answer");

} // namespace

QString BackgroundKeys::runOnServer(const QString& keywords, const QString& sql,
                                   QVector<qint64>& keys)
{
    // Connecting and reading look at the stop flag every few moments and give a silent server
    // up after the times the program's own connection allows it: the program may be waiting.
    PGconn* conn = PQconnectStart(keywords.toUtf8().constData());
    if (!conn) return QStringLiteral("out of memory");
    QString error;
    const QDeadlineTimer connecting(qint64(Connection::ConnectTimeoutS) * 1000);
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && polling != PGRES_POLLING_OK &&
           polling != PGRES_POLLING_FAILED) {
        if (m_stop || connecting.hasExpired()) break;
        if (socketReady(PQsocket(conn), polling == PGRES_POLLING_WRITING, 50, m_wake))
            polling = PQconnectPoll(conn);
    }
    if (PQstatus(conn) != CONNECTION_OK || polling != PGRES_POLLING_OK) {
        error =
            connecting.hasExpired() ? kNoAnswer : QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        if (m_stop) error = QStringLiteral("stopped");
        PQfinish(conn);
        return error;
    }
    if (!m_stop && PQsendQueryParams(conn, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr,
                                     nullptr, 1)) {
        const QDeadlineTimer answering(Connection::ServerAnswerMs);
        PGresult* r = nullptr;
        for (;;) {
            while (PQisBusy(conn) && !m_stop && !answering.hasExpired())
                if (socketReady(PQsocket(conn), false, 50, m_wake) && !PQconsumeInput(conn)) break;
            if (PQisBusy(conn)) break;
            PGresult* next = PQgetResult(conn);
            if (!next) break;
            if (r) PQclear(r);
            r = next;
        }
        if (m_stop || answering.hasExpired()) {
            error = m_stop ? QStringLiteral("stopped") : kNoAnswer;
        } else if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            error = r ? QString::fromUtf8(PQresultErrorMessage(r)).trimmed()
                      : QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        } else {
            const int n = PQntuples(r);
            const bool wide = PQfsize(r, 0) == 8;
            keys.resize(n);
            for (int i = 0; i < n; ++i) {
                const auto* v = reinterpret_cast<const uchar*>(PQgetvalue(r, i, 0));
                keys[i] = wide ? qint64(qFromBigEndian<quint64>(v))
                               : qint64(qint32(qFromBigEndian<quint32>(v)));
            }
        }
        if (r) PQclear(r);
    } else if (!m_stop) {
        error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    }
    PQfinish(conn);
    return error;
}

void BackgroundKeys::run(const QString& file, const QString& sql)
{
    QVector<qint64> keys;
    QString error;
    sqlite3* db = nullptr;
    if (m_server) {
        error = runOnServer(file, sql, keys);
        finish(std::move(keys), error);
        return;
    }
    const QByteArray path = file.toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    } else {
        sqlite3_busy_timeout(db, 5000); // as the program's own connections wait for a writer
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_db = db;
        }
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
        if (rc == SQLITE_OK && !m_stop) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                keys.append(sqlite3_column_int64(stmt, 0));
        }
        if (rc != SQLITE_DONE) error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_db = nullptr;
        }
    }
    sqlite3_close(db);
    finish(std::move(keys), error);
}

void BackgroundKeys::finish(QVector<qint64> keys, const QString& error)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_keys = std::move(keys);
        m_error = error;
        m_isDone = true;
    }
    m_finished.notify_all();
    if (!m_stop && m_done) m_done();
}

bool BackgroundKeys::isDone() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_isDone;
}

bool BackgroundKeys::waitDone(int ms) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_finished.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_isDone; });
}

QVector<qint64> BackgroundKeys::take()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [this] { return m_isDone; });
    if (!m_error.isEmpty()) throw DataError(m_error);
    return std::move(m_keys);
}

} // namespace corvane

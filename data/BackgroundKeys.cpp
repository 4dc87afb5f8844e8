#include "data/BackgroundKeys.h"

#include "data/DataError.h"

#include <QtEndian>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace corvane {

BackgroundKeys::BackgroundKeys(const QString& file, const QString& sql, std::function<void()> done,
                               bool server)
    : m_done(std::move(done)), m_server(server), m_thread([this, file, sql] { run(file, sql); })
{
}

BackgroundKeys::~BackgroundKeys()
{
    m_stop = true;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_db) sqlite3_interrupt(m_db);
        if (m_cancel) {
            char error[256];
            PQcancel(m_cancel, error, sizeof error);
        }
    }
    m_thread.join();
}

QString BackgroundKeys::runOnServer(const QString& keywords, const QString& sql,
                                   QVector<qint64>& keys)
{
    PGconn* conn = PQconnectdb(keywords.toUtf8().constData());
    QString error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        return error;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_cancel = PQgetCancel(conn);
    }
    if (!m_stop) {
        PGresult* r = PQexecParams(conn, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr,
                                   nullptr, 1);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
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
        PQclear(r);
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        PQfreeCancel(m_cancel);
        m_cancel = nullptr;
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

QVector<qint64> BackgroundKeys::take()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [this] { return m_isDone; });
    if (!m_error.isEmpty()) throw DataError(m_error);
    return std::move(m_keys);
}

} // namespace corvane

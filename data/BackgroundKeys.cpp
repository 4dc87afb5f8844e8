#include "data/BackgroundKeys.h"

#include "data/DataError.h"

#include <sqlite3.h>

namespace corvane {

BackgroundKeys::BackgroundKeys(const QString& file, const QString& sql, std::function<void()> done)
    : m_done(std::move(done)), m_thread([this, file, sql] { run(file, sql); })
{
}

BackgroundKeys::~BackgroundKeys()
{
    m_stop = true;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_db) sqlite3_interrupt(m_db);
    }
    m_thread.join();
}

void BackgroundKeys::run(const QString& file, const QString& sql)
{
    QVector<qint64> keys;
    QString error;
    sqlite3* db = nullptr;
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

#pragma once

#include <QString>
#include <QVector>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

namespace corvane {

// Reads the first column of every row of a statement, as whole numbers, on a thread of its own
// and through a connection of its own to the same database (the file, or the server): a long
// list of keys is read while the program goes on (its windows are built and shown meanwhile).
class BackgroundKeys
{
public:
    // Starts reading at once. `done` runs on the reading thread when the reading has ended,
    // successfully or not, unless the reader is being destroyed.
    // `file` is the database file, or with `server` the connection keywords of the server.
    BackgroundKeys(const QString& file, const QString& sql, std::function<void()> done,
                   bool server = false);
    ~BackgroundKeys(); // stops the reading where it is and waits for the thread
    BackgroundKeys(const BackgroundKeys&) = delete;
    BackgroundKeys& operator=(const BackgroundKeys&) = delete;

    bool isDone() const;
    // Waits at most `ms` for the reading to end; whether it has.
    bool waitDone(int ms) const;
    // The keys, waiting for them when needed. Throws DataError when they could not be read.
    QVector<qint64> take();

private:
    void run(const QString& file, const QString& sql);
    QString runOnServer(const QString& keywords, const QString& sql, QVector<qint64>& keys);
    // Hands over what was read (or why nothing was) and tells the waiting side.
    void finish(QVector<qint64> keys, const QString& error);

    std::function<void()> m_done;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_finished;
    bool m_isDone = false;
    QVector<qint64> m_keys;
    QString m_error;
    sqlite3* m_db = nullptr; // while reading, for stopping it
    bool m_server = false;
    std::atomic<bool> m_stop{false};
    int m_wake = -1; // an eventfd the stop is signalled on: a server's reading waits on it too
    std::thread m_thread; // last: it starts when everything above is ready
};

} // namespace corvane

#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

namespace corvane {

class Connection;

// A statement prepared once and run many times through the engine's own interface (SQLite's, or
// libpq's on a server): the views read their rows with it, since reading values one by one
// through Qt SQL costs several times the engine's own work. Parameters are marked with "?".
// Values come back as Qt SQL gives them (whole numbers as qlonglong, decimals as double, text as
// QString, empty as a null QVariant).
class RawStatement
{
public:
    RawStatement(Connection& connection, const QString& sql); // throws DataError
    ~RawStatement();
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    void bind(int index, qint64 value); // index from 0
    void bind(int index, const QVariant& value); // as Qt SQL binds it: text, number or empty
    bool step();                        // true while there is a row; throws on an error
    void reset();
    int columnCount() const;
    qint64 integer(int column) const;
    // The rows the last run of an INSERT, UPDATE or DELETE changed (on a server).
    qint64 changedRows() const { return m_changedRows; }
    QVariant value(int column) const;

    // A statement written with "?" marks as a server takes it ("$1", "$2", ...); `count` gets the
    // number of marks. Marks inside quotes are left alone.
    static QByteArray numberedMarks(const QString& sql, int* count);

private:
    [[noreturn]] void failOnServer(pg_result* result);
    void prepareOnServer();

    Connection* m_connection;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    // On a server: the prepared statement's name, its parameters as text and the rows of a run.
    pg_conn* m_pg = nullptr;
    QByteArray m_name;
    QByteArray m_serverSql;
    int m_session = 0; // the server session the statement was prepared in
    std::vector<QByteArray> m_params;
    std::vector<bool> m_nulls;
    pg_result* m_result = nullptr;
    int m_row = -1;
    std::vector<unsigned> m_types;
    qint64 m_changedRows = 0;
};

// The text of a failure to get a lock held by another program.
QString lockedMessage(const QString& engineText);

} // namespace corvane

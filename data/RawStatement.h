#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane {

// A statement prepared once and run many times through the engine's own interface: the views
// read their rows with it, since reading values one by one through Qt SQL costs several times
// the engine's own work. Values come back as Qt SQL gives them (whole numbers as qlonglong,
// decimals as double, text as QString, empty as a null QVariant).
class RawStatement
{
public:
    RawStatement(sqlite3* db, const QString& sql); // throws DataError
    ~RawStatement();
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    void bind(int index, qint64 value); // index from 0
    void bind(int index, const QVariant& value); // as Qt SQL binds it: text, number or empty
    bool step();                        // true while there is a row; throws on an error
    void reset();
    int columnCount() const;
    qint64 integer(int column) const;
    QVariant value(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// The text of a failure to get a lock held by another program.
QString lockedMessage(const QString& engineText);

} // namespace corvane

#pragma once

#include "data/Dataset.h"
#include "data/RawStatement.h"

#include <QByteArray>
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <memory>

namespace corvane {

class Connection;

// Reading and writing the rows of one table by key: what table and detail views share, and what
// an editable query writes through. The key is the table's counter, or the engine's row id for a
// table without one.
class TableAccess
{
public:
    TableAccess() = default;
    TableAccess(Connection* connection, const QString& table);

    const QString& table() const { return m_table; }
    const QString& keyColumn() const { return m_keyColumn; } // quoted, ready for SQL
    QVector<FieldInfo> fields() const { return m_fields; }

    void fetch(const QVector<qint64>& keys, QHash<qint64, Dataset::Row>& into) const;
    qint64 insert(const Dataset::Row& values, const QVector<bool>& set) const;
    // Writes the changed fields of a row provided the fields marked in `compared` still hold
    // `original`; false, nothing written, when another program changed them. Fails when the row
    // is gone.
    // `stored`, when given, gets the row as written on a server (the write returns it).
    bool update(qint64 key, const Dataset::Row& values, const QVector<bool>& changed,
                const Dataset::Row& original, const QVector<bool>& compared,
                Dataset::Row* stored = nullptr) const;
    bool exists(qint64 key) const;
    void remove(qint64 key) const;

    // Reading the values of columns named by `columns` (base column names) for one key.
    Dataset::Row read(qint64 key, const QStringList& columns) const;

    // The select list of every column, quoted, in table order.
    const QString& selectList() const { return m_selectList; }
    // A row as fetch() reads it from a query whose column 0 is the key and the rest the table's
    // columns in order.
    Dataset::Row rowFrom(const RawStatement& q) const;

    // Prepared statements are kept between calls; they go when the view closes.
    void releaseStatements() const
    {
        m_fetch.reset();
        m_fetchOne.reset();
        m_writes.clear();
        m_updates.clear();
    }

private:
    QVariant bindable(int field, const QVariant& v) const;
    // On a server, a write goes through libpq with its statement kept prepared (one round trip a
    // save, where Qt's driver takes three): `changed` gets the rows it changed; the first value
    // of the first row returned, or an invalid QVariant; `row`, when given, that row as fetch()
    // reads it.
    QVariant writeOnServer(const QString& sql, const QVariantList& binds, qint64* changed,
                           Dataset::Row* row = nullptr) const;
    // A write on a server as a statement that also sends the notice of the change to the other
    // stations (see Connection::ChangeChannel), in the same transaction: `write` returns the
    // changed rows as "k" (key) and "l" (list); `kind` is 'i', 'u' or 'd'. With `withRow` the
    // statement returns the written row as fetch() reads it. Its last three parameters are
    // those addNoticeBinds() adds: the table, the list the row belonged to before and the
    // fields an update changed (comma-separated).
    QString notifying(const QString& write, char kind, bool withRow = false) const;
    void addNoticeBinds(QVariantList& binds, const QVariant& oldList, const QString& fields) const;

    Connection* m_connection = nullptr;
    QString m_table;
    QString m_keyColumn;
    int m_listField = -1; // the field tying a row to its tool list, or -1
    QVector<FieldInfo> m_fields;
    QString m_selectList;
    mutable std::shared_ptr<RawStatement> m_fetch;    // a batch of keys
    mutable std::shared_ptr<RawStatement> m_fetchOne; // one key: a row reached by a jump
    mutable QHash<QString, std::shared_ptr<RawStatement>> m_writes; // on a server, by their SQL
    struct UpdateStatement
    {
        QString sql;
        QString fields; // the fields it writes, for the notice
    };
    // By shape: for each field whether it is written and compared; whether the row comes back.
    mutable QHash<QByteArray, UpdateStatement> m_updates;
};

} // namespace corvane

#include "data/TableAccess.h"

#include "data/Connection.h"
#include "data/DataError.h"

#include <QSqlError>
#include <QSqlQuery>

namespace corvane {

using schema::Kind;

TableAccess::TableAccess(Connection* connection, const QString& table) : m_connection(connection)
{
    m_table = connection->tableName(table);
    QStringList select;
    for (const Connection::Column& c : connection->columns(m_table)) {
        m_fields.append({c.name, c.kind, c.name});
        if (c.primaryKey && c.kind == Kind::Counter && m_keyColumn.isEmpty())
            m_keyColumn = m_connection->quote(c.name);
        select.append(m_connection->quote(c.name));
    }
    if (m_keyColumn.isEmpty()) m_keyColumn = QStringLiteral("rowid");
    m_selectList = select.join(QLatin1String(", "));
    if (const schema::TableDef* def = schema::knownTable(m_table); def && !def->listField.isEmpty())
        for (int i = 0; i < m_fields.size(); ++i)
            if (m_fields[i].name.compare(def->listField, Qt::CaseInsensitive) == 0) m_listField = i;
}

QString TableAccess::notifying(const QString& write, char kind, bool withRow) const
{
    QString returning =
        m_listField < 0 ? QStringLiteral(" RETURNING %1 AS k, NULL::bigint AS l").arg(m_keyColumn)
                        : QStringLiteral(" RETURNING %1 AS k, %2 AS l")
                              .arg(m_keyColumn, m_connection->quote(m_fields[m_listField].name));
    // The row as written comes back in the answer: no second round trip to read it again.
    QString row;
    if (withRow) {
        returning += QLatin1String(", ") + m_selectList;
        for (const FieldInfo& f : m_fields)
            row += QLatin1String("w.") + m_connection->quote(f.name) + QLatin1String(", ");
    }
    // "<table> <kind> <key> <lists> <fields>"; the table, old list and fields go as parameters.
    return QStringLiteral("WITH w AS (%1%2) SELECT w.k, %5pg_notify('%3', ?::text || ' %4 ' || "
                          "w.k || ' ' || coalesce(nullif(concat_ws(',', ?::text, w.l::text), ''), "
                          "'-') || ' ' || ?::text) FROM w")
        .arg(write, returning, QLatin1String(Connection::ChangeChannel), QChar::fromLatin1(kind),
             row);
}

void TableAccess::addNoticeBinds(QVariantList& binds, const QVariant& oldList,
                                 const QString& fields) const
{
    binds.append(m_table);
    binds.append(oldList.isNull() ? QVariant() : QVariant(oldList.toString()));
    binds.append(fields.isEmpty() ? QStringLiteral("-") : fields);
}

namespace {
// The failure of a statement run through Qt SQL (on a file): another program's lock is a
// LockedError, as for the statements the engine runs itself.
[[noreturn]] void fail(const Connection* connection, const QSqlQuery& q)
{
    const QString lost = connection->lostServerText();
    if (!lost.isEmpty()) throw DataError(lost);
    const QString text = sqlErrorText(q);
    const QString code = q.lastError().nativeErrorCode();
    if (code == QLatin1String("5") || code == QLatin1String("6")) // SQLITE_BUSY, SQLITE_LOCKED
        throw LockedError(lockedMessage(text));
    throw DataError(text);
}

constexpr int kFetchBatch = 64; // keys per prepared fetch; short batches repeat their last key
}

Dataset::Row TableAccess::rowFrom(const RawStatement& q) const
{
    const int n = m_fields.size();
    Dataset::Row row(n);
    for (int i = 0; i < n; ++i)
        row[i] = q.value(i + 1);
    return row;
}

void TableAccess::fetch(const QVector<qint64>& keys, QHash<qint64, Dataset::Row>& into) const
{
    if (keys.isEmpty()) return;
    try {
        if (keys.size() == 1) {
            // A single row, as after a jump, is read without the batch's list of keys.
            if (!m_fetchOne)
                m_fetchOne = std::make_shared<RawStatement>(
                    *m_connection, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 = ?")
                                                .arg(m_keyColumn, m_selectList,
                                                     m_connection->quote(m_table)));
            RawStatement& q = *m_fetchOne;
            q.bind(0, keys.front());
            while (q.step())
                into.insert(q.integer(0), rowFrom(q));
            return;
        }
        if (!m_fetch) {
            const QString marks =
                QStringList(kFetchBatch, QStringLiteral("?")).join(QLatin1Char(','));
            m_fetch = std::make_shared<RawStatement>(
                *m_connection,
                QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
                    .arg(m_keyColumn, m_selectList, m_connection->quote(m_table), marks));
        }
        RawStatement& q = *m_fetch;
        for (int from = 0; from < keys.size(); from += kFetchBatch) {
            for (int i = 0; i < kFetchBatch; ++i)
                q.bind(i, keys[std::min(from + i, int(keys.size()) - 1)]);
            while (q.step())
                into.insert(q.integer(0), rowFrom(q));
        }
    } catch (const DataError&) {
        // The view names its rows in the message.
        throw;
    }
}

Dataset::Row TableAccess::read(qint64 key, const QStringList& columns) const
{
    QStringList cols;
    for (const QString& c : columns)
        cols.append(m_connection->quote(c));
    QSqlQuery q(m_connection->database());
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                  .arg(cols.join(QLatin1String(", ")), m_connection->quote(m_table), m_keyColumn));
    q.addBindValue(key);
    Dataset::Row row(columns.size());
    if (q.exec() && q.next())
        for (int i = 0; i < columns.size(); ++i)
            row[i] = q.value(i);
    return row;
}

QVariant TableAccess::bindable(int field, const QVariant& v) const
{
    if (v.isNull()) return QVariant();
    switch (m_fields[field].kind) {
    case Kind::Counter:
    case Kind::Whole:
        return convert::toWhole(v, Kind::Whole, m_fields[field].name);
    case Kind::Decimal:
        return convert::toDecimal(v, Kind::Decimal, m_fields[field].name);
    case Kind::YesNo:
        return convert::toYesNo(v, Kind::YesNo) ? 1 : 0;
    case Kind::Text: {
        // The same limit on either engine: a file refuses what a server would.
        const QString text = v.toString();
        const int length = schema::textLength(text);
        if (length > schema::TextLength)
            throw DataError(QStringLiteral("the text of %1 is %2 characters long; the field "
                                           "holds at most %3.")
                                .arg(m_fields[field].name)
                                .arg(length)
                                .arg(schema::TextLength));
        return text;
    }
    case Kind::LongText:
        break;
    }
    return v.toString();
}

QVariant TableAccess::writeOnServer(const QString& sql, const QVariantList& binds,
                                    qint64* changed, Dataset::Row* row) const
{
    std::shared_ptr<RawStatement>& stmt = m_writes[sql];
    if (!stmt) stmt = std::make_shared<RawStatement>(*m_connection, sql);
    for (int i = 0; i < binds.size(); ++i)
        stmt->bind(i, binds[i]);
    QVariant first;
    if (stmt->step()) {
        first = stmt->value(0);
        if (row) *row = rowFrom(*stmt);
        stmt->reset();
    }
    if (changed) *changed = stmt->changedRows();
    return first;
}

qint64 TableAccess::insert(const Dataset::Row& values, const QVector<bool>& set) const
{
    QStringList cols, marks;
    QVariantList binds;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].kind == Kind::Counter || (!set.value(i) && values.value(i).isNull()))
            continue;
        cols.append(m_connection->quote(m_fields[i].name));
        marks.append(QStringLiteral("?"));
        binds.append(bindable(i, values.value(i)));
    }
    const QString sql =
        cols.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_connection->quote(m_table))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(m_connection->quote(m_table), cols.join(QLatin1String(", ")),
                       marks.join(QLatin1String(", ")));
    if (m_connection->isServer()) {
        // A server names the new row's counter in its answer.
        addNoticeBinds(binds, QVariant(), QString());
        return writeOnServer(notifying(sql, 'i'), binds, nullptr).toLongLong();
    }
    QSqlQuery q(m_connection->database());
    q.prepare(sql);
    for (const QVariant& b : std::as_const(binds))
        q.addBindValue(b);
    if (!q.exec()) fail(m_connection, q);
    return q.lastInsertId().toLongLong();
}

bool TableAccess::update(qint64 key, const Dataset::Row& values, const QVector<bool>& changed,
                         const Dataset::Row& original, const QVector<bool>& compared,
                         Dataset::Row* stored) const
{
    const bool server = m_connection->isServer();
    // The statement depends only on which fields are written and compared (and whether the row
    // comes back): it is made once for each such shape.
    const int n = int(m_fields.size());
    QByteArray shape(2 * n + 1, '-');
    bool writes = false;
    for (int i = 0; i < n; ++i) {
        if (m_fields[i].kind == Kind::Counter) continue;
        if (changed.value(i)) {
            shape[2 * i] = 'w';
            writes = true;
        }
        if (compared.value(i)) shape[2 * i + 1] = 'c';
    }
    if (!writes) return true;
    if (server && stored) shape[2 * n] = 'r';
    UpdateStatement& statement = m_updates[shape];
    if (statement.sql.isEmpty()) {
        QStringList sets, names;
        // The row is written only while it still holds what was read: another program's change
        // in between leaves it untouched. Values are compared as stored, an empty field with IS.
        QString where = m_keyColumn + QLatin1String(" = ?");
        for (int i = 0; i < n; ++i) {
            if (shape[2 * i] == 'w') {
                sets.append(m_connection->quote(m_fields[i].name) + QLatin1String(" = ?"));
                names.append(m_fields[i].name);
            }
            if (shape[2 * i + 1] == 'c')
                where += QLatin1String(" AND ") + m_connection->quote(m_fields[i].name) +
                         (server ? QLatin1String(" IS NOT DISTINCT FROM ?") : QLatin1String(" IS ?"));
        }
        const QString sql =
            QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                .arg(m_connection->quote(m_table), sets.join(QLatin1String(", ")), where);
        statement.sql = server ? notifying(sql, 'u', stored != nullptr) : sql;
        statement.fields = names.join(QLatin1Char(','));
    }
    QVariantList binds;
    for (int i = 0; i < n; ++i)
        if (shape[2 * i] == 'w') binds.append(bindable(i, values.value(i)));
    binds.append(key);
    for (int i = 0; i < n; ++i)
        if (shape[2 * i + 1] == 'c') binds.append(original.value(i));
    qint64 changedRows = 0;
    if (server) {
        addNoticeBinds(binds, m_listField >= 0 ? original.value(m_listField) : QVariant(),
                       statement.fields);
        writeOnServer(statement.sql, binds, &changedRows, stored);
    } else {
        QSqlQuery q(m_connection->database());
        q.prepare(statement.sql);
        for (const QVariant& b : std::as_const(binds))
            q.addBindValue(b);
        if (!q.exec()) fail(m_connection, q);
        changedRows = q.numRowsAffected();
    }
    if (changedRows > 0) return true;
    if (exists(key)) return false;
    throw RowGoneError(QStringLiteral("The row could not be saved: it was deleted from the "
                                      "table %1 elsewhere.")
                           .arg(m_table));
}

bool TableAccess::exists(qint64 key) const
{
    if (m_connection->isServer()) {
        return writeOnServer(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                                 .arg(m_connection->quote(m_table), m_keyColumn),
                             {key}, nullptr)
            .isValid();
    }
    QSqlQuery q(m_connection->database());
    q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                  .arg(m_connection->quote(m_table), m_keyColumn));
    q.addBindValue(key);
    if (!q.exec()) fail(m_connection, q);
    return q.next();
}

void TableAccess::remove(qint64 key) const
{
    if (m_connection->isServer()) {
        QVariantList binds{key};
        addNoticeBinds(binds, QVariant(), QString());
        writeOnServer(notifying(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                    .arg(m_connection->quote(m_table), m_keyColumn),
                                'd'),
                      binds, nullptr);
        return;
    }
    QSqlQuery q(m_connection->database());
    q.prepare(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
            .arg(m_connection->quote(m_table), m_keyColumn));
    q.addBindValue(key);
    if (!q.exec()) fail(m_connection, q);
}

} // namespace corvane

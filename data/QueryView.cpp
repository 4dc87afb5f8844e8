#include "data/QueryView.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/RawStatement.h"

#include <QSqlRecord>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace corvane {

using schema::Kind;

namespace {

struct StatementDeleter
{
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

QString text(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

const QString kOnlyReadOnly = QStringLiteral(
    "Only a single read-only query can be run here. This statement was not run; nothing was "
    "changed.");

struct ResultDeleter
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// A query on a server runs in a READ ONLY transaction of its own: the server refuses whatever
// would write, also through a function the statement calls.
class ReadOnlyRun
{
public:
    explicit ReadOnlyRun(Connection& connection) : m_connection(connection)
    {
        connection.restoreServer();
        m_pg = connection.serverHandle();
        if (connection.inTransaction())
            throw DataError(QStringLiteral("A query cannot run while changes are being written; "
                                           "try again when they are done."));
        check(run([](pg_conn* c) { return PQsendQuery(c, "BEGIN READ ONLY"); }).get());
    }
    ~ReadOnlyRun()
    {
        try {
            if (m_connection.inTransaction()) m_connection.execute(QStringLiteral("ROLLBACK"));
        } catch (const DataError&) {
        }
    }
    ReadOnlyRun(const ReadOnlyRun&) = delete;
    ReadOnlyRun& operator=(const ReadOnlyRun&) = delete;
    pg_conn* handle() const { return m_pg; }
    // A statement sent through `send`, its answer waited for as long as a server may take.
    Result run(const std::function<int(pg_conn*)>& send) const
    {
        return Result(m_connection.serverCall(send));
    }

    // Throws the failure of a result: a statement that would write, or several statements, is
    // refused with the message of the read-only rule.
    void check(PGresult* r) const
    {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        const QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        const QString state = text(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        const QString lost = m_connection.lostServerText();
        if (!lost.isEmpty()) throw DataError(lost);
        if (state == QLatin1String("25006") || message.contains(QLatin1String("multiple commands")))
            throw DataError(kOnlyReadOnly);
        throw DataError(message);
    }

private:
    Connection& m_connection;
    pg_conn* m_pg = nullptr;
};

QVariant serverValue(PGresult* r, int row, int column)
{
    if (PQgetisnull(r, row, column)) return QVariant();
    const char* v = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (PQftype(r, column)) {
    case 16: // bool
        return qlonglong(*v == 't' ? 1 : 0);
    case 20:
    case 21:
    case 23:
    case 26:
        return QByteArray::fromRawData(v, length).toLongLong();
    case 700:
    case 701:
    case 1700:
        return QByteArray::fromRawData(v, length).toDouble();
    default:
        return QString::fromUtf8(v, length);
    }
}

schema::Kind kindOfServerType(unsigned type)
{
    switch (type) {
    case 16:
        return Kind::YesNo;
    case 20:
    case 21:
    case 23:
    case 26:
        return Kind::Whole;
    case 700:
    case 701:
    case 1700:
        return Kind::Decimal;
    default:
        return Kind::Text;
    }
}

} // namespace

QueryView::QueryView(Connection* connection, const QString& name, QObject* parent)
    : Dataset(connection, name, parent)
{
}

void QueryView::setSql(const QString& sql)
{
    if (isOpen())
        fail(QStringLiteral("%1: Cannot perform this operation on an open dataset").arg(name()));
    m_sql = sql;
}

QVector<FieldInfo> QueryView::loadServerFields(QString* baseTable, QStringList* origins,
                                                bool* oneTable)
{
    ReadOnlyRun run(*connection());
    const QByteArray sql = RawStatement::numberedMarks(m_sql, nullptr);
    run.check(run.run([&](pg_conn* c) { return PQsendPrepare(c, "", sql.constData(), 0, nullptr); })
                  .get());
    const Result described(run.run([](pg_conn* c) { return PQsendDescribePrepared(c, ""); }));
    run.check(described.get());
    const int columns = PQnfields(described.get());
    if (columns == 0) fail(kOnlyReadOnly);
    QVector<FieldInfo> fields;
    *oneTable = true;
    for (int i = 0; i < columns; ++i) {
        const QString label = text(PQfname(described.get(), i));
        const Oid table = PQftable(described.get(), i);
        const int column = PQftablecol(described.get(), i);
        QString tableName, origin;
        if (table != InvalidOid && column > 0) {
            const QByteArray lookup = QByteArrayLiteral("SELECT c.relname, a.attname FROM "
                                                        "pg_class c JOIN pg_attribute a ON "
                                                        "a.attrelid = c.oid WHERE c.oid = ") +
                                      QByteArray::number(table) +
                                      QByteArrayLiteral(" AND a.attnum = ") +
                                      QByteArray::number(column);
            const Result names(
                run.run([&](pg_conn* c) { return PQsendQuery(c, lookup.constData()); }));
            run.check(names.get());
            if (PQntuples(names.get()) == 1) {
                tableName = text(PQgetvalue(names.get(), 0, 0));
                origin = text(PQgetvalue(names.get(), 0, 1));
                if (const schema::TableDef* def = schema::knownTable(tableName)) {
                    tableName = def->name;
                    const int f = def->fieldIndex(origin);
                    if (f >= 0) origin = def->fields[f].name;
                }
            }
        }
        if (tableName.isEmpty() || (!baseTable->isEmpty() && tableName != *baseTable))
            *oneTable = false;
        if (!tableName.isEmpty() && baseTable->isEmpty()) *baseTable = tableName;
        origins->append(origin);
        // A column read as it is stored keeps the table's spelling of its name.
        const QString name =
            origin.compare(label, Qt::CaseInsensitive) == 0 && !origin.isEmpty() ? origin : label;
        fields.append({name, kindOfServerType(PQftype(described.get(), i)), QString()});
    }
    return fields;
}

QVector<FieldInfo> QueryView::loadFields()
{
    QString baseTable;
    bool oneTable = true;
    QStringList origins;
    QVector<FieldInfo> fields;
    int columns = 0;
    if (connection()->isServer()) {
        fields = loadServerFields(&baseTable, &origins, &oneTable);
        columns = int(fields.size());
    } else {
        columns = loadFileFields(&baseTable, &origins, &oneTable, &fields);
    }
    return finishFields(baseTable, origins, oneTable, fields, columns);
}

int QueryView::loadFileFields(QString* baseTablePtr, QStringList* originsPtr, bool* oneTablePtr,
                              QVector<FieldInfo>* fieldsPtr)
{
    QString& baseTable = *baseTablePtr;
    QStringList& origins = *originsPtr;
    bool& oneTable = *oneTablePtr;
    QVector<FieldInfo>& fields = *fieldsPtr;
    sqlite3* db = connection()->handle();
    if (!db) fail(QStringLiteral("%1: The database is not open").arg(name()));
    const QByteArray utf8 = m_sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &raw, &tail) != SQLITE_OK)
        fail(text(sqlite3_errmsg(db)));
    Statement stmt(raw);
    if (!stmt) fail(QStringLiteral("The statement is empty."));
    // Several statements, a statement that writes (even one that returns rows, such as
    // "delete ... returning *") and one without a result are all refused before they run.
    const QString rest = QString::fromUtf8(tail).trimmed();
    const int columns = sqlite3_column_count(stmt.get());
    if ((!rest.isEmpty() && rest != QLatin1String(";")) || columns == 0 ||
        !sqlite3_stmt_readonly(stmt.get()))
        fail(kOnlyReadOnly);

    // Where each column comes from decides whether the rows can be edited.
    for (int i = 0; i < columns; ++i) {
        const QString table = text(sqlite3_column_table_name(stmt.get(), i));
        const QString origin = text(sqlite3_column_origin_name(stmt.get(), i));
        if (table.isEmpty() || (!baseTable.isEmpty() && table != baseTable)) oneTable = false;
        if (!table.isEmpty() && baseTable.isEmpty()) baseTable = table;
        origins.append(origin);
        const QString decl = text(sqlite3_column_decltype(stmt.get(), i));
        fields.append({text(sqlite3_column_name(stmt.get(), i)),
                       decl.isEmpty() ? Kind::Text : schema::kindOfDeclaredType(decl, false),
                       QString()});
    }
    return columns;
}

QVector<FieldInfo> QueryView::finishFields(const QString& baseTable, const QStringList& origins,
                                           bool oneTable, QVector<FieldInfo> fields, int columns)
{
    m_editable = false;
    m_keyField = -1;
    m_baseIndex.clear();
    if (oneTable && !baseTable.isEmpty()) {
        m_base = TableAccess(connection(), baseTable);
        const QVector<FieldInfo> base = m_base.fields();
        for (int i = 0; i < columns; ++i) {
            int found = -1;
            for (int b = 0; b < base.size(); ++b)
                if (base[b].name.compare(origins[i], Qt::CaseInsensitive) == 0) found = b;
            m_baseIndex.append(found);
            if (found >= 0) {
                fields[i].kind = base[found].kind;
                fields[i].baseColumn = base[found].name;
                if (base[found].kind == Kind::Counter && m_keyField < 0) m_keyField = i;
            }
        }
        m_editable = m_keyField >= 0 && !m_baseIndex.contains(-1);
    }
    if (!m_editable)
        for (FieldInfo& f : fields)
            f.baseColumn.clear();
    return fields;
}

QVector<qint64> QueryView::loadKeys()
{
    m_rows.clear();
    const int n = fieldCount();
    try {
        if (connection()->isServer()) {
            ReadOnlyRun run(*connection());
            const QByteArray sql = RawStatement::numberedMarks(m_sql, nullptr);
            const Result r(run.run([&](pg_conn* c) {
                return PQsendQueryParams(c, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr,
                                         0);
            }));
            run.check(r.get());
            const int rows = PQntuples(r.get());
            const int columns = std::min(n, PQnfields(r.get()));
            m_rows.reserve(rows);
            for (int i = 0; i < rows; ++i) {
                Row row(n);
                for (int c = 0; c < columns; ++c)
                    row[c] = serverValue(r.get(), i, c);
                m_rows.append(row);
            }
            QVector<qint64> keys(m_rows.size());
            for (int i = 0; i < keys.size(); ++i)
                keys[i] = i;
            return keys;
        }
        // Through the engine's own interface: value by value, Qt SQL costs several times more.
        RawStatement q(*connection(), m_sql);
        while (q.step()) {
            Row row(n);
            for (int i = 0; i < n; ++i)
                row[i] = q.value(i);
            m_rows.append(row);
        }
    } catch (const DataError& e) {
        m_rows.clear();
        fail(e.message());
    }
    QVector<qint64> keys(m_rows.size());
    for (int i = 0; i < keys.size(); ++i)
        keys[i] = i;
    return keys;
}

void QueryView::fetchRows(const QVector<qint64>& keys, QHash<qint64, Row>& into)
{
    for (qint64 k : keys)
        if (k >= 0 && k < m_rows.size()) into.insert(k, m_rows[k]);
}

QVector<bool> QueryView::baseMask(const QVector<bool>& mask) const
{
    QVector<bool> out(m_base.fields().size(), false);
    for (int i = 0; i < m_baseIndex.size(); ++i)
        if (m_baseIndex[i] >= 0) out[m_baseIndex[i]] = mask.value(i);
    return out;
}

Dataset::Row QueryView::toBase(const Row& values) const
{
    Row out(m_base.fields().size());
    for (int i = 0; i < m_baseIndex.size(); ++i)
        if (m_baseIndex[i] >= 0) out[m_baseIndex[i]] = values.value(i);
    return out;
}

Dataset::Row QueryView::fromBase(const Row& base) const
{
    Row out(m_baseIndex.size());
    for (int i = 0; i < m_baseIndex.size(); ++i)
        out[i] = base.value(m_baseIndex[i]);
    return out;
}

qint64 QueryView::writeInsert(const Row& values, const QVector<bool>& set)
{
    const qint64 baseKey = m_base.insert(toBase(values), baseMask(set));
    QStringList all;
    for (const FieldInfo& f : m_base.fields())
        all.append(f.name);
    m_rows.append(fromBase(m_base.read(baseKey, all)));
    return m_rows.size() - 1;
}

bool QueryView::writeUpdate(qint64 key, const Row& values, const QVector<bool>& changed,
                            const Row& original, Row&)
{
    const qint64 baseKey = convert::toWhole(m_rows[key][m_keyField], Kind::Counter, QString());
    // Only the columns the statement reads can be compared with what the view read.
    if (!m_base.update(baseKey, toBase(values), baseMask(changed), toBase(original),
                       baseMask(QVector<bool>(m_baseIndex.size(), true))))
        return false;
    QStringList all;
    for (const FieldInfo& f : m_base.fields())
        all.append(f.name);
    m_rows[key] = fromBase(m_base.read(baseKey, all));
    return true;
}

void QueryView::rowChangedElsewhere(qint64 key)
{
    const qint64 baseKey = convert::toWhole(m_rows[key][m_keyField], Kind::Counter, QString());
    QStringList all;
    for (const FieldInfo& f : m_base.fields())
        all.append(f.name);
    m_rows[key] = fromBase(m_base.read(baseKey, all));
}

void QueryView::writeDelete(qint64 key)
{
    m_base.remove(convert::toWhole(m_rows[key][m_keyField], Kind::Counter, QString()));
}

bool QueryView::locate(const QString& field, const QVariant& value, int options)
{
    checkOpen();
    const int f = fieldIndex(field);
    if (f < 0) fail(QStringLiteral("%1: Field '%2' not found").arg(name(), field));
    const Qt::CaseSensitivity cs =
        (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString wanted = value.toString();
    const QVector<qint64>& order = keys();
    for (int pos = 0; pos < order.size(); ++pos) {
        const QVariant v = m_rows[order[pos]][f];
        if (v.isNull()) continue;
        const QString have = convert::toText(v, fieldInfo(f).kind);
        const bool match =
            (options & PartialKey) ? have.startsWith(wanted, cs) : have.compare(wanted, cs) == 0;
        if (match && !(wanted.isEmpty() && have.isEmpty())) {
            goToPosition(pos);
            return true;
        }
    }
    return false;
}

} // namespace corvane

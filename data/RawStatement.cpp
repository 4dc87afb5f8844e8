#include "data/RawStatement.h"

#include "data/Connection.h"
#include "data/DataError.h"

#include <atomic>
#include <cstdlib>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace corvane {

QString lockedMessage(const QString& engineText)
{
    return QStringLiteral("the database is locked by another program (%1); try again when it "
                          "has finished")
        .arg(engineText);
}

namespace {

std::atomic<int> statementSerial{0};

// Type numbers of the server's built-in types that come back as numbers.
bool isWholeType(unsigned oid)
{
    return oid == 20 || oid == 21 || oid == 23 || oid == 16 || oid == 26;
}
bool isDecimalType(unsigned oid)
{
    return oid == 700 || oid == 701 || oid == 1700;
}

} // namespace

QByteArray RawStatement::numberedMarks(const QString& sql, int* count)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
            continue;
        }
        out += c;
    }
    if (count) *count = n;
    return out.toUtf8();
}

RawStatement::RawStatement(Connection& connection, const QString& sql)
    : m_connection(&connection), m_db(connection.isServer() ? nullptr : connection.handle())
{
    if (connection.isServer()) {
        connection.restoreServer();
        m_pg = connection.serverHandle();
        int n = 0;
        m_serverSql = numberedMarks(sql, &n);
        m_params.resize(size_t(n));
        m_nulls.assign(size_t(n), true);
        prepareOnServer();
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                           &m_stmt, nullptr) != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DataError(error);
    }
}

RawStatement::~RawStatement()
{
    if (m_result) PQclear(m_result);
    if (m_pg && !m_name.isEmpty() && m_connection->isConnected() &&
        m_connection->serverHandle() == m_pg && PQstatus(m_pg) == CONNECTION_OK &&
        PQtransactionStatus(m_pg) == PQTRANS_IDLE && m_session == m_connection->serverSession()) {
        try {
            const QByteArray sql = "DEALLOCATE " + m_name;
            PQclear(m_connection->serverCall(
                [&](pg_conn* c) { return PQsendQuery(c, sql.constData()); }));
        } catch (const DataError&) {
            // A connection that went takes its statements with it.
        }
    }
    if (m_stmt) sqlite3_finalize(m_stmt);
}

void RawStatement::prepareOnServer()
{
    m_name = "corvane_" + QByteArray::number(statementSerial.fetch_add(1));
    m_session = m_connection->serverSession();
    PGresult* r = m_connection->serverCall([this](pg_conn* c) {
        return PQsendPrepare(c, m_name.constData(), m_serverSql.constData(), int(m_params.size()),
                             nullptr);
    });
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        m_name.clear();
        failOnServer(r);
    }
    PQclear(r);
}

void RawStatement::failOnServer(pg_result* r)
{
    const QString text = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const bool locked = state && (qstrcmp(state, "55P03") == 0 || qstrcmp(state, "40P01") == 0);
    PQclear(r);
    const QString lost = m_connection->lostServerText();
    if (!lost.isEmpty()) throw DataError(lost);
    if (locked) throw LockedError(lockedMessage(text));
    throw DataError(text.isEmpty() ? QString::fromUtf8(PQerrorMessage(m_pg)).trimmed() : text);
}

void RawStatement::bind(int index, qint64 value)
{
    if (m_pg) {
        if (size_t(index) >= m_params.size()) return;
        m_params[size_t(index)] = QByteArray::number(value);
        m_nulls[size_t(index)] = false;
        return;
    }
    sqlite3_bind_int64(m_stmt, index + 1, value);
}

void RawStatement::bind(int index, const QVariant& value)
{
    if (m_pg) {
        if (size_t(index) >= m_params.size()) return;
        const bool null = value.isNull();
        m_nulls[size_t(index)] = null;
        if (null) return;
        switch (value.typeId()) {
        case QMetaType::Bool:
            m_params[size_t(index)] = value.toBool() ? "1" : "0";
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            m_params[size_t(index)] = QByteArray::number(value.toDouble(), 'g', 17);
            break;
        default:
            m_params[size_t(index)] = value.toString().toUtf8();
        }
        return;
    }
    switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
    case QMetaType::UnknownType:
        sqlite3_bind_null(m_stmt, index + 1);
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(m_stmt, index + 1, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(m_stmt, index + 1, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(m_stmt, index + 1, bytes.constData(), int(bytes.size()),
                          SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        sqlite3_bind_text(m_stmt, index + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

bool RawStatement::step()
{
    if (m_pg) {
        if (!m_result) {
            // After a lost connection: connected again, the statement is prepared anew.
            if (m_connection->restoreServer() &&
                (m_name.isEmpty() || m_session != m_connection->serverSession()))
                prepareOnServer();
            std::vector<const char*> values(m_params.size());
            for (size_t i = 0; i < m_params.size(); ++i)
                values[i] = m_nulls[i] ? nullptr : m_params[i].constData();
            PGresult* r = m_connection->serverCall([&](pg_conn* c) {
                return PQsendQueryPrepared(c, m_name.constData(), int(values.size()), values.data(),
                                           nullptr, nullptr, 0);
            });
            if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
                failOnServer(r);
            m_result = r;
            m_row = 0;
            m_changedRows = QByteArray(PQcmdTuples(r)).toLongLong();
            const int columns = PQnfields(r);
            m_types.resize(size_t(columns));
            for (int c = 0; c < columns; ++c)
                m_types[size_t(c)] = PQftype(r, c);
        } else {
            ++m_row;
        }
        if (m_row < PQntuples(m_result)) return true;
        reset();
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    const QString error = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_reset(m_stmt);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw LockedError(lockedMessage(error));
    if (!error.isEmpty()) throw DataError(error);
    return false;
}

void RawStatement::reset()
{
    if (m_pg) {
        if (m_result) PQclear(m_result);
        m_result = nullptr;
        m_row = -1;
        return;
    }
    sqlite3_reset(m_stmt);
}

int RawStatement::columnCount() const
{
    if (m_pg) return int(m_types.size());
    return sqlite3_column_count(m_stmt);
}

qint64 RawStatement::integer(int column) const
{
    if (m_pg) {
        if (!m_result || PQgetisnull(m_result, m_row, column)) return 0;
        const char* v = PQgetvalue(m_result, m_row, column);
        if (*v == 't') return 1;
        return std::strtoll(v, nullptr, 10);
    }
    return sqlite3_column_int64(m_stmt, column);
}

QVariant RawStatement::value(int column) const
{
    if (m_pg) {
        if (!m_result || PQgetisnull(m_result, m_row, column)) return QVariant();
        const unsigned type = m_types[size_t(column)];
        const char* v = PQgetvalue(m_result, m_row, column);
        if (isWholeType(type)) return qlonglong(integer(column));
        if (isDecimalType(type))
            return QByteArray::fromRawData(v, PQgetlength(m_result, m_row, column)).toDouble();
        return QString::fromUtf8(v, PQgetlength(m_result, m_row, column));
    }
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(m_stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, column)),
                          sqlite3_column_bytes(m_stmt, column));
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
    }
    }
}

} // namespace corvane

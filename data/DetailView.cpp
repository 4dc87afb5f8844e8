#include "data/DetailView.h"

#include "data/Connection.h"
#include "data/DataError.h"

#include <QSqlQuery>

namespace corvane {

DetailView::DetailView(Connection* connection, const QString& name, QObject* parent)
    : TableView(connection, name, parent)
{
}

DetailView::~DetailView()
{
    if (m_master) m_master->m_details.removeAll(this);
}

void DetailView::setMaster(Dataset* master, const QString& masterField)
{
    if (m_master) m_master->m_details.removeAll(this);
    m_master = master;
    m_masterField = masterField;
    if (m_master) m_master->m_details.append(this);
}

void DetailView::setIndexFieldNames(const QString& names)
{
    m_indexFields.clear();
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        m_indexFields.append(n.trimmed());
}

QVector<FieldInfo> DetailView::loadFields()
{
    m_access = TableAccess(connection(), tableName());
    const QVector<FieldInfo> fields = m_access.fields();
    // Field names as the table spells them.
    for (QString& n : m_indexFields) {
        bool found = false;
        for (const FieldInfo& f : fields)
            if (f.name.compare(n, Qt::CaseInsensitive) == 0) {
                n = f.name;
                found = true;
            }
        if (!found) throw DataError(QStringLiteral("%1: Field '%2' not found").arg(name(), n));
    }
    if (m_indexFields.isEmpty())
        throw DataError(QStringLiteral("%1: No link field given").arg(name()));
    return fields;
}

std::optional<qint64> DetailView::currentMasterValue() const
{
    if (!m_master || !m_master->isOpen() || m_master->isEmpty()) return std::nullopt;
    const int i = m_master->fieldIndex(m_masterField);
    if (i < 0) return std::nullopt;
    return convert::toWhole(m_master->value(i), m_master->fieldInfo(i).kind, m_masterField);
}

QVector<qint64> DetailView::loadKeys()
{
    // The link is taken over only once the rows are read: a failed read leaves the view on the
    // rows it had.
    const std::optional<qint64> linked = currentMasterValue();
    if (!linked) {
        m_linked = linked;
        return {};
    }
    QStringList order;
    for (const QString& c : std::as_const(m_indexFields))
        order.append(connection()->quote(c));
    order.append(m_access.keyColumn());
    const QString link = connection()->quote(m_indexFields.first());
    // A row whose link is empty reads as 0: it belongs with the rows linked to 0.
    const QString where = *linked == 0 ? QStringLiteral("(%1 = 0 OR %1 IS NULL)").arg(link)
                                         : QStringLiteral("%1 = ?").arg(link);
    // A tool list is short: its rows are read with its keys, in one statement kept prepared.
    QVector<qint64> keys;
    try {
        std::shared_ptr<RawStatement>& stmt = *linked == 0 ? m_orphans : m_rows;
        if (!stmt)
            stmt = std::make_shared<RawStatement>(
                *connection(),
                QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 ORDER BY %5")
                    .arg(m_access.keyColumn(), m_access.selectList(),
                         connection()->quote(m_access.table()), where,
                         order.join(QLatin1String(", "))));
        RawStatement& q = *stmt;
        if (*linked != 0) q.bind(0, *linked);
        QHash<qint64, Row>& rows = cache();
        while (q.step()) {
            const qint64 key = q.integer(0);
            keys.append(key);
            if (keys.size() <= kRowsReadWithKeys) rows.insert(key, m_access.rowFrom(q));
        }
    } catch (const DataError& e) {
        failReading(e);
    }
    m_linked = linked;
    return keys;
}

bool DetailView::concerns(const SavedChange& change) const
{
    if (!m_linked || !TableView::concerns(change)) return false;
    return change.lists.isEmpty() || change.lists.contains(*m_linked);
}

bool DetailView::orderDependsOn(const QStringList& fields) const
{
    for (const QString& f : fields)
        for (const QString& c : m_indexFields)
            if (f.compare(c, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void DetailView::releaseStatements()
{
    m_rows.reset();
    m_orphans.reset();
    TableView::releaseStatements();
}

void DetailView::masterChanged()
{
    if (!isOpen()) return;
    const std::optional<qint64> now = currentMasterValue();
    if (now == m_linked) return;
    checkBrowseMode();
    if (hooks.beforeScroll) hooks.beforeScroll(*this);
    reloadKeys();
    notifyDetails();
    if (hooks.afterScroll) hooks.afterScroll(*this);
}

bool DetailView::orderHeldRows(QVector<qint64>& keys) const
{
    // The order fields after the link (equal in every row), then the key, as the server or
    // the file sorts them: numbers only, an empty one last on a server and first in a file.
    QVector<int> columns;
    for (int i = 1; i < m_indexFields.size(); ++i) {
        const int c = fieldIndex(m_indexFields[i]);
        if (c < 0) return false;
        const schema::Kind kind = fieldInfo(c).kind;
        if (kind != schema::Kind::Whole && kind != schema::Kind::Decimal &&
            kind != schema::Kind::Counter)
            return false;
        columns.append(c);
    }
    const QHash<qint64, Row>& rows = m_cache;
    for (const qint64 key : std::as_const(keys))
        if (!rows.contains(key)) return false;
    const bool emptyLast = connection()->isServer();
    std::stable_sort(keys.begin(), keys.end(), [&](qint64 a, qint64 b) {
        const Row& ra = rows[a];
        const Row& rb = rows[b];
        for (const int c : std::as_const(columns)) {
            const QVariant& va = ra.at(c);
            const QVariant& vb = rb.at(c);
            if (va.isNull() != vb.isNull()) return va.isNull() != emptyLast;
            if (va.isNull()) continue;
            const double da = va.toDouble(), db = vb.toDouble();
            if (da != db) return da < db;
        }
        return a < b;
    });
    return true;
}

} // namespace corvane

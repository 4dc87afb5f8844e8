#pragma once

#include "data/Dataset.h"
#include "data/TableAccess.h"

namespace corvane {

// The rows of one SQL statement. Only a single read-only query is run; anything else (several
// statements, or one that would change the database) is refused before it runs. The rows can be edited in place when every
// column comes from one table whose counter is among them; edits are written to that table.
class QueryView : public Dataset
{
    Q_OBJECT
public:
    QueryView(Connection* connection, const QString& name, QObject* parent = nullptr);

    // The statement; it can be changed only while the view is closed.
    void setSql(const QString& sql);
    const QString& sql() const { return m_sql; }

    bool isEditable() const { return m_editable; }

    // The first row, in the current order, whose field begins with `value` (without regard to
    // letter case with CaseInsensitive). Wildcard characters are matched as themselves.
    bool locate(const QString& field, const QVariant& value, int options) override;

protected:
    QVector<FieldInfo> loadFields() override;
    QVector<qint64> loadKeys() override;
    void fetchRows(const QVector<qint64>& keys, QHash<qint64, Row>& into) override;
    qint64 writeInsert(const Row& values, const QVector<bool>& set) override;
    bool writeUpdate(qint64 key, const Row& values, const QVector<bool>& changed,
                     const Row& original, Row& stored) override;
    void rowChangedElsewhere(qint64 key) override;
    QString storedTable() const override { return m_editable ? m_base.table() : QString(); }
    void writeDelete(qint64 key) override;
    bool canModify() const override { return m_editable; }
    // A change of its table runs the statement again.
    bool keysAreRowKeys() const override { return false; }

private:
    QVector<FieldInfo> loadServerFields(QString* baseTable, QStringList* origins, bool* oneTable);
    int loadFileFields(QString* baseTable, QStringList* origins, bool* oneTable,
                       QVector<FieldInfo>* fields);
    QVector<FieldInfo> finishFields(const QString& baseTable, const QStringList& origins,
                                    bool oneTable, QVector<FieldInfo> fields, int columns);
    // Values of the base table laid out as the view's fields.
    QVector<bool> baseMask(const QVector<bool>& mask) const;
    Row toBase(const Row& values) const;
    Row fromBase(const Row& base) const;

    QString m_sql;
    bool m_editable = false;
    TableAccess m_base;
    QVector<int> m_baseIndex; // per view field, its index among the base table's fields
    int m_keyField = -1;      // the view field holding the base table's counter
    QVector<Row> m_rows;      // the result, in statement order; keys index it
};

} // namespace corvane

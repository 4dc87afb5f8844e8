#pragma once

#include "data/Dataset.h"
#include "data/TableAccess.h"

#include <memory>

namespace corvane {
class BackgroundKeys;
}

namespace corvane {

// The rows of one table, in the order of a named index or, without one, in stored order.
class TableView : public Dataset
{
    Q_OBJECT
public:
    TableView(Connection* connection, const QString& name, QObject* parent = nullptr);
    ~TableView() override;

    void setTableName(const QString& table) { m_tableName = table; }
    const QString& tableName() const { return m_tableName; }
    void setIndexName(const QString& index) { m_indexName = index; }
    const QString& indexName() const { return m_indexName; }
    // Deletes refused without a message (layout tables).
    void setRefuseDeletes(bool refuse) { m_refuseDeletes = refuse; }

    bool findNearest(const QVariantList& values) override;
    bool locate(const QString& field, const QVariant& value, int options) override;

protected:
    QVector<FieldInfo> loadFields() override;
    QVector<qint64> loadKeys() override;
    bool keysPending() const override { return m_keysPending; }
    QVector<qint64> allKeys() override;
    void fetchRows(const QVector<qint64>& keys, QHash<qint64, Row>& into) override;
    qint64 writeInsert(const Row& values, const QVector<bool>& set) override;
    bool writeUpdate(qint64 key, const Row& values, const QVector<bool>& changed,
                     const Row& original, Row& stored) override;
    QString storedTable() const override;
    void writeDelete(qint64 key) override;
    void releaseStatements() override;
    bool canModify() const override { return true; }
    bool orderDependsOn(const QStringList& fields) const override;
    QVector<qint64> keysNow() override;
    bool refusesDeletes() const override { return m_refuseDeletes; }

    // The first row, in the order of `columns`, whose values are at least `values`; -1 for none.
    // The row found is read into the cache.
    qint64 nearestKey(const QStringList& columns, const QVariantList& values);

    TableAccess m_access;

private:
    QString m_tableName;
    QString m_indexName;
    QStringList m_orderColumns;
    QHash<QString, std::shared_ptr<RawStatement>> m_statements; // searches, by their columns
    bool m_refuseDeletes = false;
    // A long table: the statement of its keys and their reading on a thread of its own.
    QString m_keysSql;
    std::unique_ptr<BackgroundKeys> m_rest;
    bool m_keysPending = false; // until the whole list has been read (a failure leaves it so)
    int m_restSerial = 0;       // which reading a notice of an ended reading is about
};

} // namespace corvane

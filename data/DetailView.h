#pragma once

#include "data/TableView.h"

#include <optional>

namespace corvane {

// The rows of a table that belong to the current row of a master view: those whose link field
// (the first of the index field names) equals the master's field, ordered by the index field
// names. When the master row changes, a modified detail row is saved first, the rows are
// selected again and the first becomes current.
class DetailView : public TableView
{
    Q_OBJECT
public:
    DetailView(Connection* connection, const QString& name, QObject* parent = nullptr);
    ~DetailView() override;

    void setMaster(Dataset* master, const QString& masterField);
    Dataset* master() const { return m_master; }
    // "S_ID;s_number": the link field, then the order.
    void setIndexFieldNames(const QString& names);

    // The master value the rows are selected by; empty while the master has no current row.
    std::optional<qint64> linkValue() const { return m_linked; }

protected:
    QVector<FieldInfo> loadFields() override;
    QVector<qint64> loadKeys() override;
    void releaseStatements() override;
    // A change of a tool of the list shown (before or after it), and the link and order fields.
    bool concerns(const SavedChange& change) const override;
    bool orderDependsOn(const QStringList& fields) const override;
    QVector<qint64> keysNow() override { return loadKeys(); }
    bool orderHeldRows(QVector<qint64>& keys) const override;

private:
    friend class Dataset;
    void masterChanged();
    std::optional<qint64> currentMasterValue() const;

    Dataset* m_master = nullptr;
    QString m_masterField;
    QStringList m_indexFields;
    std::optional<qint64> m_linked;
    std::shared_ptr<RawStatement> m_rows;    // the rows linked to a list
    std::shared_ptr<RawStatement> m_orphans; // the rows linked to 0 or to nothing
    static constexpr int kRowsReadWithKeys = 2000;
};

} // namespace corvane

#pragma once

#include <QTreeWidget>

namespace corvane {

// The fields of the offered datasets; a field dragged onto a band becomes a field element.
class DesignerFieldList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit DesignerFieldList(QWidget* parent = nullptr);
    // The drag data of an item: a field's "Dataset.FIELD" (nullptr for a dataset's item).
    QMimeData* fieldMimeData(QTreeWidgetItem* item) const;

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
};

} // namespace corvane

#pragma once

#include <QObject>

namespace corvane {

class Dataset;

// What ties a view to the controls that show it (grids, memo boxes, lists). Controls reach the
// view and its change signals through their data source, so a control can be pointed at
// another view by changing one pointer.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(Dataset* dataset = nullptr, QObject* parent = nullptr);

    Dataset* dataset() const { return m_dataset; }
    void setDataset(Dataset* dataset);

signals:
    void datasetChanged(Dataset* dataset);

private:
    Dataset* m_dataset;
};

} // namespace corvane

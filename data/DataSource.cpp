/*
 * Holds the view that a data source points at, and tells its controls through datasetChanged only
 * when that view really changes.
 */
#include "data/DataSource.h"

#include "data/Dataset.h"

namespace corvane {

DataSource::DataSource(Dataset* dataset, QObject* parent) : QObject(parent), m_dataset(dataset) {}

void DataSource::setDataset(Dataset* dataset)
{
    if (m_dataset == dataset) return;
    m_dataset = dataset;
    emit datasetChanged(dataset);
}

} // namespace corvane

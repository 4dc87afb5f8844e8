/*
 * Keeps the datasets offered to templates in two lists, the caller's own and those of data
 * modules. offeredDatasets joins them, own first, and filters them by AvailableDatasetNames.
 * fieldNamesOf searches that result, so both follow the current settings at each call.
 */
#include "reports/ReportSetup.h"

#include "data/AppLayout.h"

#include "data/Dataset.h"

namespace corvane::report {

void ReportSetup::addDataset(const QString& name, Dataset* dataset)
{
    m_own.append({name, dataset});
}

void ReportSetup::addDataModuleDataset(const QString& name, Dataset* dataset)
{
    m_modules.append({name, dataset});
}

ReportSetup::Datasets ReportSetup::offeredDatasets() const
{
    Datasets all = m_own;
    if (UseDataModules) all += m_modules;
    if (AvailableDatasetNames.isEmpty()) return all;
    Datasets offered;
    for (const auto& entry : all) {
        if (AvailableDatasetNames.contains(entry.first, Qt::CaseInsensitive)) offered.append(entry);
    }
    return offered;
}

QStringList ReportSetup::fieldNamesOf(const QString& name) const
{
    // The first match wins, so an own dataset hides a module dataset of the same name; a null
    // entry is passed over in favour of a later one.
    for (const auto& [offered, dataset] : offeredDatasets())
        if (offered.compare(name, Qt::CaseInsensitive) == 0 && dataset)
            return dataset->fieldNames();
    return {};
}

QString ReportSetup::deliveredFolder() const
{
    return DeliveredFolder.isEmpty() ? AppLayout::ofRunningProgram().deliveredFolder()
                                     : DeliveredFolder;
}

} // namespace corvane::report

#include "reports/ReportComponent.h"

#include "ui/MessageBox.h"

#include <QFileInfo>

namespace corvane {

ReportComponent::ReportComponent(QWidget* owner, QObject* parent) : QObject(parent), m_owner(owner)
{
}

ReportComponent::~ReportComponent() = default;

void ReportComponent::addDataset(const QString& name, Dataset* dataset)
{
    m_own.append({name, dataset});
}

void ReportComponent::addDataModuleDataset(const QString& name, Dataset* dataset)
{
    m_modules.append({name, dataset});
}

QList<QPair<QString, Dataset*>> ReportComponent::offeredDatasets() const
{
    QList<QPair<QString, Dataset*>> all = m_own;
    if (UseDataModules)
        all += m_modules;
    if (AvailableDatasetNames.isEmpty())
        return all;
    QList<QPair<QString, Dataset*>> offered;
    for (const auto& entry : all) {
        if (AvailableDatasetNames.contains(entry.first, Qt::CaseInsensitive))
            offered.append(entry);
    }
    return offered;
}

// Until the engine renders templates, Print and Preview only check that the template exists.
void ReportComponent::Print(const QString& fileName)
{
    const QString name = cutName(fileName);
    emit printRequested(name);
    if (!QFileInfo(name).isFile())
        ui::showMessage(m_owner, QStringLiteral("Report file %1 not found!").arg(name));
}

void ReportComponent::Preview(const QString& fileName)
{
    const QString name = cutName(fileName);
    emit previewRequested(name);
    if (!QFileInfo(name).isFile())
        ui::showMessage(m_owner, QStringLiteral("Report file %1 not found!").arg(name));
}

void ReportComponent::Edit(const QString& fileName)
{
    emit editRequested(cutName(fileName));
}

} // namespace corvane

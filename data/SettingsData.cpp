/*
 * Names the settings views and points them at grid1, grid2 and picklist. open connects
 * DAODatabase2 before opening the three views that read through it.
 */
#include "data/SettingsData.h"

#include "data/FileNames.h"

namespace corvane {

SettingsData::SettingsData()
{
    DataSource3.setObjectName(QStringLiteral("DataSource3"));
    DataSource4.setObjectName(QStringLiteral("DataSource4"));
    DataSource5.setObjectName(QStringLiteral("DataSource5"));
    Table3.setTableName(QStringLiteral("grid1"));
    // Set only on the two layout views; picklist rows can be deleted.
    Table3.setRefuseDeletes(true);
    Table4.setTableName(QStringLiteral("grid2"));
    Table4.setRefuseDeletes(true);
    DAOTable1.setTableName(QStringLiteral("picklist"));
}

void SettingsData::open(const QString& folder)
{
    DAODatabase2.setDatabaseName(resolveFileName(folder, QStringLiteral("settings.mdb")));
    DAODatabase2.connect();
    Table3.open();
    Table4.open();
    DAOTable1.open();
}

} // namespace corvane

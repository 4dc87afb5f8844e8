#pragma once

#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/TableView.h"

namespace corvane {

// The settings database "settings.mdb" and its three views: the program grid's layout (grid1),
// the tool grid's layout (grid2) and the pick lists. The main window owns it for the whole run;
// the Settings window edits the same views.
class SettingsData
{
public:
    SettingsData();
    SettingsData(const SettingsData&) = delete;
    SettingsData& operator=(const SettingsData&) = delete;

    // Opens "settings.mdb" from `folder` (empty: the working directory; found without regard to
    // letter case) and its views. Throws DataError when it cannot.
    void open(const QString& folder = {});

    Connection DAODatabase2{QStringLiteral("DAODatabase2")};
    // The layout views refuse deletes: a layout has one row per designed column.
    TableView Table3{&DAODatabase2, QStringLiteral("Table3")};       // grid1
    TableView Table4{&DAODatabase2, QStringLiteral("Table4")};       // grid2
    TableView DAOTable1{&DAODatabase2, QStringLiteral("DAOTable1")}; // picklist
    DataSource DataSource3{&Table3};
    DataSource DataSource4{&Table4};
    DataSource DataSource5{&DAOTable1};
};

} // namespace corvane

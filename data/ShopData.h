#pragma once

// data/: the data layer at the bottom of the program. Connections to a database file or a
// PostgreSQL server, the views with their cursor, editing, hooks and conflict rules (table,
// detail and query views), the one description of the three databases' schema, the
// configuration file corvane.ini, and the objects every window shares: ShopData (the
// tool-list database and its two views), SettingsData (the settings database) and
// SessionState. It uses Qt Core, Qt SQL, SQLite and libpq, and nothing else of the program:
// no widgets, no other folder.

#include "data/Connection.h"
#include "data/DataSource.h"
#include "data/DetailView.h"
#include "data/TableView.h"

#include <QObject>

namespace corvane {

// The data module: the tool-list database and the two views every window shares. Table1 holds
// the tool lists in part-number order, Table2 the tools of Table1's current list in tool order.
class ShopData : public QObject
{
    Q_OBJECT
public:
    // Opens the default database "CORVANE2000.MDB" from the working directory (found without
    // regard to letter case). Throws DataError when it cannot be opened.
    explicit ShopData(QObject* parent = nullptr);
    // Opens `databaseFile` instead of the default (tests and tools).
    ShopData(const QString& databaseFile, QObject* parent);

    // Disconnects, switches to `path`, connects and opens Table1 and Table2 again; nothing
    // happens when `path` is the file already open.
    void openDatabase(const QString& path);

    Connection DAODatabase1{QStringLiteral("DAODatabase1")};
    TableView Table1{&DAODatabase1, QStringLiteral("Table1")};
    DetailView Table2{&DAODatabase1, QStringLiteral("Table2")};
    DataSource DataSource1{&Table1};
    DataSource DataSource2{&Table2};

    static QString defaultDatabaseFile() { return QStringLiteral("CORVANE2000.MDB"); }

private:
    void setUp();
};

} // namespace corvane

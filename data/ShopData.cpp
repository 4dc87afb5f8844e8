#include "data/ShopData.h"

#include "data/FileNames.h"
#include "data/ServerAddress.h"

#include <QFileInfo>

namespace corvane {

ShopData::ShopData(QObject* parent)
    : ShopData(resolveFileName(QString(), defaultDatabaseFile()), parent)
{
}

ShopData::ShopData(const QString& databaseFile, QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule1"));
    setUp();
    openDatabase(databaseFile);
}

void ShopData::setUp()
{
    Table1.setTableName(QStringLiteral("Programs"));
    Table1.setIndexName(QStringLiteral("P_PART_NUMBER"));
    Table2.setTableName(QStringLiteral("Tool8"));
    Table2.setMaster(&Table1, QStringLiteral("P_ID"));
    Table2.setIndexFieldNames(QStringLiteral("S_ID;s_number"));
    // Rows named in messages as the shop knows them.
    auto text = [](const Dataset& view, const Dataset::Row& row, const char* field) {
        const int i = view.fieldIndex(QLatin1String(field));
        return i < 0 ? QString() : convert::toText(row.value(i), view.fieldInfo(i).kind).trimmed();
    };
    Table1.describeRow = [this, text](const Dataset::Row& row) {
        const QString part = text(Table1, row, "P_PART_NUMBER");
        const QString operation = text(Table1, row, "P_OPERATION");
        QString name = QStringLiteral("the tool list \"%1\"").arg(part);
        if (!operation.isEmpty()) name += QStringLiteral(", operation %1,").arg(operation);
        return name;
    };
    Table2.describeRow = [this, text](const Dataset::Row& row) {
        const QString number = text(Table2, row, "T_NUMBER");
        const QString description = text(Table2, row, "T_DESCRIPT");
        QString name = QStringLiteral("the tool %1").arg(number);
        if (!description.isEmpty()) name += QStringLiteral(" \"%1\"").arg(description);
        return name;
    };
    Table1.rowsName = QStringLiteral("the tool lists");
    Table2.rowsName = QStringLiteral("the tools of the tool list");
    DataSource1.setObjectName(QStringLiteral("DataSource1"));
    DataSource2.setObjectName(QStringLiteral("DataSource2"));
}

void ShopData::openDatabase(const QString& path)
{
    // The configured file is often the default one: it is open already, and reading a large
    // list of tool lists twice would only slow the start. The views are left as opening them
    // leaves them: on their first rows, with their after-scroll hooks run.
    const QString open = DAODatabase1.databaseName();
    const bool server =
        ServerAddress::isServerAddress(path) || ServerAddress::isServerAddress(open);
    const bool same =
        server ? path.trimmed() == open.trimmed()
               : QFileInfo(path).canonicalFilePath() == QFileInfo(open).canonicalFilePath();
    if (DAODatabase1.isConnected() && Table1.isOpen() && Table2.isOpen() && same) {
        Table1.first();
        Table2.first();
        return;
    }
    DAODatabase1.disconnect();
    DAODatabase1.setDatabaseName(path);
    DAODatabase1.connect();
    Table1.open();
    Table2.open();
}

} // namespace corvane

#include "tools/ExportCommands.h"

#include "data/DatasetModel.h"
#include "data/ShopData.h"
#include "exchange/ToolListExport.h"
#include "ui/DBGrid.h"
#include "ui/FileDialog.h"
#include "ui/Guard.h"
#include "ui/MessageBox.h"

#include <QDir>
#include <QFileInfo>

namespace corvane::exporting {

namespace {

// The list as stored: a pending change is saved first, as leaving the row would.
exchange::ToolListData storedList(ShopData& shop)
{
    if (shop.Table1.isOpen()) shop.Table1.checkBrowseMode();
    if (shop.Table2.isOpen()) shop.Table2.checkBrowseMode();
    return exchange::readCurrentToolList(shop);
}

// A file name offered for the list: its NC file's name, else its part number.
QString offeredName(const exchange::ToolListData& list, const QString& suffix)
{
    QString base =
        QFileInfo(list.value(QStringLiteral("P_FILE_NAME")).trimmed()).completeBaseName();
    if (base.isEmpty()) base = list.value(QStringLiteral("P_PART_NUMBER")).trimmed();
    if (base.isEmpty()) base = QStringLiteral("toollist");
    base.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    return QDir::current().filePath(base + suffix);
}

} // namespace

QList<exchange::LayoutColumn> shownColumns(const ui::DBGrid& grid)
{
    QList<exchange::LayoutColumn> columns;
    for (const GridColumn& c : grid.datasetModel()->columns())
        if (c.visible) columns.append({c.title, c.fieldName});
    return columns;
}

void exportToolListCsv(QWidget* parent, ShopData& shop, const ui::DBGrid& programGrid,
                       const ui::DBGrid& toolGrid)
{
    ui::guarded(parent, [&] {
        const exchange::ToolListData list = storedList(shop);
        const QString path =
            ui::chooseSaveFile(parent, QStringLiteral("Export to CSV"), CsvFilter,
                               offeredName(list, QStringLiteral(".csv")), QStringLiteral("csv"));
        if (path.isEmpty()) return;
        exchange::writeToolListCsv(path, list, shownColumns(programGrid), shownColumns(toolGrid));
        ui::showMessage(parent, QStringLiteral("The tool list %1 with %2 %3 was written to %4.")
                                    .arg(list.value(QStringLiteral("P_PART_NUMBER")))
                                    .arg(list.tools.size())
                                    .arg(list.tools.size() == 1 ? QStringLiteral("tool")
                                                                : QStringLiteral("tools"),
                                         QDir::toNativeSeparators(path)));
    });
}

void exportToolTable(QWidget* parent, ShopData& shop)
{
    ui::guarded(parent, [&] {
        const exchange::ToolListData list = storedList(shop);
        const QString path = ui::chooseSaveFile(
            parent, QStringLiteral("Export Tool Table"), ToolTableFilter,
            QDir::current().filePath(QStringLiteral("tool.tbl")), QStringLiteral("tbl"));
        if (path.isEmpty()) return;
        const exchange::ToolTable table = exchange::writeToolTable(path, list);
        QString text = QStringLiteral("%1 %2 written to %3.")
                           .arg(table.tools)
                           .arg(table.tools == 1 ? QStringLiteral("tool") : QStringLiteral("tools"),
                                QDir::toNativeSeparators(path));
        if (!table.notes.isEmpty())
            text += QStringLiteral("\n\n") + table.notes.join(QLatin1Char('\n'));
        ui::showMessage(parent, text);
    });
}

} // namespace corvane::exporting

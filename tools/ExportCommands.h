#pragma once

#include "exchange/ToolListData.h"

#include <QList>

class QWidget;

namespace corvane {

class ShopData;
namespace ui {
class DBGrid;
}

// The File menu's exports of the current tool list. Each asks for the file through the save
// dialog, writes it (an existing file is replaced only once the new one is complete) and says
// what it wrote; a failure is shown and leaves the file as it was.
namespace exporting {

// The columns a grid shows, in order, with their titles and fields.
QList<exchange::LayoutColumn> shownColumns(const ui::DBGrid& grid);

// File, Export to CSV: the list's header and tools with the columns and titles of the program
// grid and the tool grid.
void exportToolListCsv(QWidget* parent, ShopData& shop, const ui::DBGrid& programGrid,
                       const ui::DBGrid& toolGrid);

// File, Export Tool Table: the list's tools as a LinuxCNC tool table (tool.tbl).
void exportToolTable(QWidget* parent, ShopData& shop);

inline const QString CsvFilter = QStringLiteral("CSV files (*.csv)|*.csv;*.CSV");
inline const QString ToolTableFilter = QStringLiteral("LinuxCNC tool tables (*.tbl)|*.tbl;*.TBL");

} // namespace exporting

} // namespace corvane

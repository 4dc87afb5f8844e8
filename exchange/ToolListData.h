#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {
class Dataset;
class ShopData;
} // namespace corvane

namespace corvane::exchange {

// One tool list as it is stored, every value as text the way the grids show it: the header
// (the Programs row) and its tools in tool order (Tool8, by S_NUMBER).
struct ToolListData
{
    QStringList programFields; // in table order
    QStringList programValues;
    QStringList toolFields; // in table order
    QList<QStringList> tools;

    // A header value by field name, in any letter case; empty for a field the list lacks.
    QString value(const QString& field) const;
    // A value of tool `row` by field name, in any letter case.
    QString toolValue(int row, const QString& field) const;
    int toolFieldIndex(const QString& field) const;
};

// The tool list current in the data module: Table1's row and Table2's rows. A new row nobody
// saved yet is left out. The cursors do not move.
ToolListData readCurrentToolList(ShopData& shop);

// A column of a grid layout: its title and the field it shows.
struct LayoutColumn
{
    QString title;
    QString field;
};

// The columns a grid layout shows, as the program lays its grids out: one per row of the
// layout table (grid1 or grid2, read in stored order) that has a heading, at most one per
// designed column after the first; each shows the field the row names when it is a field of
// `tableFields` at position `firstBindable` or later, else the designed field of its place.
QList<LayoutColumn> layoutColumns(Dataset& layout, const QStringList& tableFields,
                                  int firstBindable);

// Every field but the first (the key), titled with its name: the columns of a grid without a
// layout.
QList<LayoutColumn> designedColumns(const QStringList& tableFields);

// The program grid's and the tool grid's columns from the settings database `settingsFile`
// (grid1 and grid2); the designed columns of each when the file is missing.
struct ToolListColumns
{
    QList<LayoutColumn> program;
    QList<LayoutColumn> tools;
};
ToolListColumns toolListColumns(const QString& settingsFile);

} // namespace corvane::exchange

#pragma once

#include "exchange/ToolListData.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {
class Dataset;
}

namespace corvane::exchange {

// A tool list as CSV (see CsvWriter): one header row with the titles of the program grid's
// columns followed by those of the tool grid's, then one record per tool in tool order, the
// list's header values in front of each tool's values; a list without tools gives one record
// of its header values. Returns the number of records below the header. Throws DataError when
// the file cannot be written (an existing file is then left as it was).
int writeToolListCsv(const QString& path, const ToolListData& list,
                     const QList<LayoutColumn>& programColumns,
                     const QList<LayoutColumn>& toolColumns);

// A tool table in the format of LinuxCNC's tool.tbl, one line per tool:
//   T<n> P<pocket> D<diameter> Z<offset> ;<comment>
// T is T_NUMBER (a whole number from 1 up; "T5" and "05" read as 5), P the same number (a
// tool list knows no pockets), D T_SIZE when it reads as a diameter (a decimal number such as
// "12" or "6.8", or an inch fraction such as "1/2" or "1-1/4"), Z T_Z_OFFSET when it reads as
// a decimal number, the comment T_DESCRIPT on one line. Values are written as stored, in the
// unit of the list. Rows without a tool number, a tool number the list holds again, and values
// that do not read as numbers are left out, each with a note.
struct ToolTable
{
    QByteArray text; // LF line ends
    int tools = 0;
    QStringList notes;
};
ToolTable makeToolTable(const ToolListData& list);
// Writes makeToolTable's text (see CsvWriter for how a failure leaves the file).
ToolTable writeToolTable(const QString& path, const ToolListData& list);

// The stored rows of a view (the tool library's result as it is shown) as CSV: a header row of
// the view's field names, then each row in the view's order; the cursor does not move. Returns
// the number of rows written.
int writeViewCsv(const QString& path, Dataset& view);

// A decimal number as the tool table writes it: at most six decimals, no trailing zeros.
QString toolTableNumber(double value);

// T_SIZE as a diameter: "12", "6.8", "Ø10", "1/2", "1-1/4", "1 1/4"; false for anything
// else ("M6x1.0", "#43", "20-27").
bool diameterOf(const QString& size, double* diameter);

} // namespace corvane::exchange

#pragma once

#include "exchange/Csv.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

namespace corvane {
class Connection;
}

namespace corvane::exchange {

// A CSV file read into the tool library's table `tools`. The file is read, and its columns
// matched to the table's fields, when the import is made; run() then converts every row as the
// program converts what is typed into a field, and adds them all in one transaction: a row
// that does not convert stops the import, naming its line and field, and nothing is written.
class LibraryImport
{
public:
    // How a column of the file is used.
    struct Column
    {
        QString header; // as the file names it
        QString field;  // the field of `tools` it fills; empty: not imported
        QString note;   // why it is not imported
    };

    // Reads `csvFile` and matches its header to the fields of `tools` in `library`: a header
    // names a field by its name in any letter case, or by one of `titles` (a title -> field
    // name, also in any letter case: the tool grid's column titles). The counter t_id is
    // numbered by the library and never imported. Throws DataError when the file cannot be
    // read (see readCsvFile), names no field of the table, names one twice, or holds no rows
    // below its header.
    LibraryImport(const QString& csvFile, Connection& library,
                  const QHash<QString, QString>& titles = {});

    const CsvTable& table() const { return m_table; }
    const QList<Column>& columns() const { return m_columns; }
    int rowCount() const { return int(m_table.records.size()); }
    int importedColumnCount() const;
    // "comma-separated, UTF-8, 152 rows; 18 of 20 columns imported".
    QString description() const;

    // Converts and adds every row; returns the number of rows added. Throws DataError naming
    // the line and the field of a value that does not convert, or the database's refusal;
    // nothing is written then. `progress` gets 0..100.
    int run(const std::function<void(int percent)>& progress = {});

private:
    QString m_file;
    Connection& m_library;
    CsvTable m_table;
    QList<Column> m_columns;
};

} // namespace corvane::exchange

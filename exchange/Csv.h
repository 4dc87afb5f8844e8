#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>

// CSV files as RFC 4180 describes them: records separated by line breaks, fields by a
// delimiter, a field that holds the delimiter, a quote or a line break enclosed in double
// quotes with its quotes doubled.
namespace corvane::exchange {

// Writes a CSV file in UTF-8 (with a byte-order mark, by which spreadsheets know the encoding)
// and CR LF between records. The file is written under a temporary name and takes its place
// only on commit(), so a failed export leaves an existing file as it was.
class CsvWriter
{
public:
    explicit CsvWriter(const QString& path); // throws DataError when the file cannot be made
    void writeRecord(const QStringList& fields);
    void commit(); // throws DataError

    // One record as written, without its line end.
    static QByteArray record(const QStringList& fields);

private:
    QSaveFile m_file;
    QString m_path;
};

// A CSV file as read: its encoding and delimiter as detected, the header and the records below
// it, each with the line of the file it begins on.
struct CsvTable
{
    struct Record
    {
        qint64 line = 0;
        QStringList fields;
    };
    QString encoding; // "UTF-8" or "Windows-1252"
    QChar delimiter;  // ',', ';' or '\t'
    QStringList header;
    QList<Record> records;

    // "comma", "semicolon" or "tab".
    QString delimiterName() const;
};

// Reads a CSV file: UTF-8 (with or without a byte-order mark) or else Windows-1252, the
// delimiter the header line uses most of comma, semicolon and tab. Empty lines are skipped.
// Throws DataError, naming the file and the line, for a file that cannot be read, is empty, is
// in another encoding, leaves a quote open or has a record with more or fewer fields than its
// header.
CsvTable readCsvFile(const QString& path);
CsvTable parseCsv(const QByteArray& bytes, const QString& fileName);

} // namespace corvane::exchange

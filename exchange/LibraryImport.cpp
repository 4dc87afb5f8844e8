/*
 * Imports the rows of a CSV file into the tool library's `tools` table in two stages. The
 * constructor reads the file and matches each header to a field, first by field name and then
 * through a title. For each column it records either the field it fills or a note saying why it is
 * skipped. It rejects a field filled twice, a header that fills no field, and a file without rows.
 * run() turns the matched names into indexes of the table's fields and converts every record
 * before writing any. It then inserts them all inside one WriteBatch that is committed after the
 * last insert, reporting progress in whole percents.
 */
#include "exchange/LibraryImport.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Field.h"
#include "data/TableAccess.h"
#include "data/WriteBatch.h"

#include <QDir>

namespace corvane::exchange {

namespace {

// Logical table name used by both stages: it is passed to Connection::tableName in the constructor
// and to TableAccess in run(), so both address the same table.
const QString LibraryTable = QStringLiteral("tools");

// Paths in messages use the platform's separators, e.g. backslashes on Windows.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Line breaks as a memo stores them (CR LF).
QString memoText(QString text)
{
    // The order matters: CR LF becomes LF first so the pair is not doubled, then each lone CR
    // becomes LF, then every LF becomes CR LF. For example "a\rb\nc\r\n" becomes
    // "a\r\nb\r\nc\r\n".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

} // namespace

LibraryImport::LibraryImport(const QString& csvFile, Connection& library,
                             const QHash<QString, QString>& titles)
    : m_file(csvFile), m_library(library)
{
    m_table = readCsvFile(csvFile);
    const QList<Connection::Column>& fields = library.columns(library.tableName(LibraryTable));
    // Titles are keyed trimmed and case-folded, so a header matches a title regardless of
    // surrounding blanks or letter case.
    QHash<QString, QString> byTitle;
    for (auto it = titles.cbegin(); it != titles.cend(); ++it)
        byTitle.insert(it.key().trimmed().toCaseFolded(), it.value());

    QHash<QString, QString> taken; // field (folded) -> the header that fills it
    for (const QString& header : std::as_const(m_table.header)) {
        Column column;
        column.header = header;
        const QString wanted = header.trimmed();
        const Connection::Column* match = nullptr;
        // The loop does not stop at the first hit: if several fields compare equal ignoring case,
        // the last one is taken.
        for (const Connection::Column& f : fields)
            if (f.name.compare(wanted, Qt::CaseInsensitive) == 0) match = &f;
        // Titles are consulted only when no field name matched, so a header that spells a field
        // name wins over a title with the same text.
        if (!match && byTitle.contains(wanted.toCaseFolded())) {
            const QString named = byTitle.value(wanted.toCaseFolded());
            for (const Connection::Column& f : fields)
                if (f.name.compare(named, Qt::CaseInsensitive) == 0) match = &f;
        }
        if (!match) {
            column.note = wanted.isEmpty() ? QStringLiteral("no header")
                                           : QStringLiteral("no field of the tool library");
        } else if (match->kind == schema::Kind::Counter) {
            column.note = QStringLiteral("numbered by the library");
        } else {
            const QString key = match->name.toCaseFolded();
            // A header naming a field and another header that is a title of the same field resolve
            // to one key, and that throws instead of letting one column overwrite the other.
            if (taken.contains(key))
                throw DataError(QStringLiteral("%1: the columns \"%2\" and \"%3\" both fill the "
                                               "field %4.")
                                    .arg(shown(csvFile), taken.value(key), header, match->name));
            taken.insert(key, header);
            column.field = match->name;
        }
        m_columns.append(column);
    }
    // An empty `taken` means no column fills a field. The message lists every fillable field, with
    // counters left out, so the user can correct the header.
    if (taken.isEmpty()) {
        QStringList names;
        for (const Connection::Column& f : fields)
            if (f.kind != schema::Kind::Counter) names.append(f.name);
        throw DataError(QStringLiteral("%1: no column of its header names a field of the tool "
                                       "library (%2).")
                            .arg(shown(csvFile), names.join(QLatin1String(", "))));
    }
    // This is checked after the columns are matched, so an unusable header is reported before an
    // empty body.
    if (m_table.records.isEmpty())
        throw DataError(
            QStringLiteral("%1 holds a header but no rows below it: there is nothing to import.")
                .arg(shown(csvFile)));
}

int LibraryImport::importedColumnCount() const
{
    int n = 0;
    // Skipped columns carry a note and an empty field, so only columns that fill a field are
    // counted.
    for (const Column& c : m_columns)
        if (!c.field.isEmpty()) ++n;
    return n;
}

QString LibraryImport::description() const
{
    return QStringLiteral("%1-separated, %2, %3 %4; %5 of %6 columns imported")
        .arg(m_table.delimiterName(), m_table.encoding)
        .arg(rowCount())
        .arg(rowCount() == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
        .arg(importedColumnCount())
        .arg(m_columns.size());
}

int LibraryImport::run(const std::function<void(int)>& progress)
{
    // The constructor matched by name; here the names become indexes into access.fields(), which
    // is the layout of each row and of the `set` mask.
    const TableAccess access(&m_library, LibraryTable);
    const QVector<FieldInfo> fields = access.fields();
    // Per column of the file, the field it fills.
    QVector<int> target(m_columns.size(), -1);
    // target[c] stays -1 for a skipped column; the inner loop's condition ends it at once when the
    // column has no field.
    for (int c = 0; c < m_columns.size(); ++c)
        for (int f = 0; f < fields.size() && !m_columns[c].field.isEmpty(); ++f)
            if (fields[f].name.compare(m_columns[c].field, Qt::CaseInsensitive) == 0) target[c] = f;

    // Every row converted before anything is written.
    const int count = rowCount();
    QList<Dataset::Row> rows;
    rows.reserve(count);
    // `set` marks the fields the file supplies and is passed with every row to insert().
    QVector<bool> set(fields.size(), false);
    for (int t : std::as_const(target))
        if (t >= 0) set[t] = true;
    for (int r = 0; r < count; ++r) {
        const CsvTable::Record& record = m_table.records[r];
        // A row holds one value per table field; fields that no column fills keep their default
        // value.
        Dataset::Row row(fields.size());
        for (int c = 0; c < target.size(); ++c) {
            const int f = target[c];
            if (f < 0) continue;
            // value(c) gives empty text when a record has fewer fields than the header, so a short
            // record converts empty text instead of indexing out of range.
            QString text = record.fields.value(c);
            if (fields[f].kind == schema::Kind::LongText) text = memoText(text);
            try {
                // Conversion errors are rethrown naming the file, the record's own line number
                // from the CSV reader, the field and the column header.
                row[f] = convert::fromText(text, fields[f].kind, fields[f].name);
            } catch (const DataError& e) {
                throw DataError(QStringLiteral("%1, line %2, field %3 (column \"%4\"): %5")
                                    .arg(shown(m_file))
                                    .arg(record.line)
                                    .arg(fields[f].name, m_columns[c].header, e.message()));
            }
        }
        rows.append(row);
    }

    // Starts at -1 so the first percent is always reported. With 3 rows the reports are 33, 66 and
    // 100; with 200 rows the first is 0.
    int shownPercent = -1;
    // commit() is reached only after every insert succeeds; any exception thrown in the loop
    // leaves before it.
    WriteBatch batch(m_library, WriteBatch::OnError::WriteNothing);
    for (int r = 0; r < count; ++r) {
        try {
            access.insert(rows[r], set);
        } catch (const DataError& e) {
            throw DataError(QStringLiteral("%1, line %2: %3")
                                .arg(shown(m_file))
                                .arg(m_table.records[r].line)
                                .arg(e.message()));
        }
        // qint64 keeps (r + 1) * 100 from overflowing an int. count is at least 1, because the
        // constructor rejects files without rows.
        const int percent = int(qint64(r + 1) * 100 / count);
        if (progress && percent != shownPercent) progress(shownPercent = percent);
    }
    batch.commit();
    return count;
}

} // namespace corvane::exchange

#include "exchange/Csv.h"

#include "data/DataError.h"
#include "exchange/TextCodec.h"

#include <QDir>
#include <QFile>

namespace corvane::exchange {

namespace {

const QByteArray Utf8Mark("\xEF\xBB\xBF");

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The line a byte offset lies on, counting CR LF, LF and a lone CR as one line break each.
qint64 lineOf(const QByteArray& bytes, qsizetype offset)
{
    qint64 line = 1;
    for (qsizetype i = 0; i < offset && i < bytes.size(); ++i) {
        if (bytes[i] == '\n') ++line;
        if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) ++line;
    }
    return line;
}

QChar detectDelimiter(const QString& text)
{
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) quoted = !quoted;
        if (quoted) continue;
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) break;
        if (c == QLatin1Char(',')) ++comma;
        if (c == QLatin1Char(';')) ++semicolon;
        if (c == QLatin1Char('\t')) ++tab;
    }
    if (semicolon > comma && semicolon >= tab) return QLatin1Char(';');
    if (tab > comma && tab > semicolon) return QLatin1Char('\t');
    return QLatin1Char(',');
}

} // namespace

// ---- writing ----

CsvWriter::CsvWriter(const QString& path) : m_file(path), m_path(path)
{
    if (!m_file.open(QIODevice::WriteOnly))
        throw DataError(QStringLiteral("The file %1 could not be written: %2")
                            .arg(shown(path), m_file.errorString()));
    m_file.write(Utf8Mark);
}

QByteArray CsvWriter::record(const QStringList& fields)
{
    QByteArray out;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        const QString& f = fields[i];
        const bool quote = f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) ||
                           f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r'));
        if (!quote) {
            out += f.toUtf8();
            continue;
        }
        QString q = f;
        q.replace(QLatin1Char('"'), QLatin1String("\"\""));
        out += '"' + q.toUtf8() + '"';
    }
    return out;
}

void CsvWriter::writeRecord(const QStringList& fields)
{
    m_file.write(record(fields) + "\r\n");
}

void CsvWriter::commit()
{
    if (!m_file.commit())
        throw DataError(QStringLiteral("The file %1 could not be written: %2")
                            .arg(shown(m_path), m_file.errorString()));
}

// ---- reading ----

QString CsvTable::delimiterName() const
{
    if (delimiter == QLatin1Char(';')) return QStringLiteral("semicolon");
    if (delimiter == QLatin1Char('\t')) return QStringLiteral("tab");
    return QStringLiteral("comma");
}

CsvTable readCsvFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("The file %1 could not be read: %2")
                            .arg(shown(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw DataError(QStringLiteral("The file %1 could not be read: %2")
                            .arg(shown(path), file.errorString()));
    return parseCsv(bytes, path);
}

CsvTable parseCsv(const QByteArray& raw, const QString& fileName)
{
    const QString name = shown(fileName);
    CsvTable table;
    if (raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF"))
        throw DataError(QStringLiteral("%1 is written in UTF-16, which Corvane does not read: "
                                       "save it as CSV in UTF-8 or Windows-1252.")
                            .arg(name));
    QByteArray bytes = raw;
    const bool marked = bytes.startsWith(Utf8Mark);
    if (marked) bytes.remove(0, Utf8Mark.size());
    if (bytes.trimmed().isEmpty()) throw DataError(QStringLiteral("%1 is empty.").arg(name));
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        throw DataError(QStringLiteral("%1 is not a text file in UTF-8 or Windows-1252 (line %2 "
                                       "holds a zero byte): save it as CSV in UTF-8.")
                            .arg(name)
                            .arg(lineOf(bytes, nul)));
    QString text;
    if (isUtf8(bytes)) {
        table.encoding = QStringLiteral("UTF-8");
        text = QString::fromUtf8(bytes);
    } else if (marked) {
        throw DataError(
            QStringLiteral("%1 says it is UTF-8 but is not: save it again as CSV in UTF-8.")
                .arg(name));
    } else if (const qsizetype bad = undefinedWindows1252Byte(bytes); bad >= 0) {
        throw DataError(QStringLiteral("%1 is in an encoding Corvane does not know (line %2 holds "
                                       "the byte 0x%3, which is neither UTF-8 nor "
                                       "Windows-1252): save it as CSV in UTF-8.")
                            .arg(name)
                            .arg(lineOf(bytes, bad))
                            .arg(QString::number(uchar(bytes[bad]), 16).toUpper()));
    } else {
        table.encoding = QStringLiteral("Windows-1252");
        text = fromWindows1252(bytes);
    }

    const QChar delimiter = detectDelimiter(text);
    table.delimiter = delimiter;

    // Records, with the line each begins on.
    QList<CsvTable::Record> records;
    qint64 line = 1;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        CsvTable::Record record;
        record.line = line;
        bool endOfRecord = false;
        while (!endOfRecord) {
            QString field;
            if (i < n && text[i] == QLatin1Char('"')) {
                const qint64 opened = line;
                ++i;
                bool closed = false;
                while (i < n) {
                    const QChar c = text[i];
                    if (c == QLatin1Char('"')) {
                        if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                            field += QLatin1Char('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (c == QLatin1Char('\n') ||
                        (c == QLatin1Char('\r') &&
                         (i + 1 >= n || text[i + 1] != QLatin1Char('\n'))))
                        ++line;
                    field += c;
                    ++i;
                }
                if (!closed)
                    throw DataError(QStringLiteral("%1, line %2: a quoted field is not closed.")
                                        .arg(name)
                                        .arg(opened));
                if (i < n && text[i] != delimiter && text[i] != QLatin1Char('\r') &&
                    text[i] != QLatin1Char('\n'))
                    throw DataError(QStringLiteral("%1, line %2: text follows the closing quote of "
                                                   "field %3.")
                                        .arg(name)
                                        .arg(line)
                                        .arg(record.fields.size() + 1));
            } else {
                const qsizetype from = i;
                while (i < n && text[i] != delimiter && text[i] != QLatin1Char('\r') &&
                       text[i] != QLatin1Char('\n'))
                    ++i;
                field = text.mid(from, i - from);
            }
            record.fields.append(field);
            if (i < n && text[i] == delimiter) {
                ++i;
                continue;
            }
            // The end of the line, or of the file.
            if (i < n && text[i] == QLatin1Char('\r')) ++i;
            if (i < n && text[i] == QLatin1Char('\n')) ++i;
            ++line;
            endOfRecord = true;
        }
        const bool blank = record.fields.size() == 1 && record.fields[0].isEmpty();
        if (!blank) records.append(record);
    }
    if (records.isEmpty()) throw DataError(QStringLiteral("%1 is empty.").arg(name));

    table.header = records.takeFirst().fields;
    for (const CsvTable::Record& r : std::as_const(records)) {
        if (r.fields.size() != table.header.size())
            throw DataError(QStringLiteral("%1, line %2: %3 fields where the header has %4.")
                                .arg(name)
                                .arg(r.line)
                                .arg(r.fields.size())
                                .arg(table.header.size()));
    }
    table.records = records;
    return table;
}

} // namespace corvane::exchange

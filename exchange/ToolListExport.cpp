#include "exchange/ToolListExport.h"

#include "data/DataError.h"
#include "data/Dataset.h"
#include "exchange/Csv.h"
#include "exchange/NcCheck.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>

namespace corvane::exchange {

namespace {

bool decimalOf(const QString& text, double* value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

QStringList valuesOf(const QList<LayoutColumn>& columns, const QStringList& fields,
                     const QStringList& values)
{
    QStringList out;
    out.reserve(columns.size());
    for (const LayoutColumn& c : columns) {
        int at = -1;
        for (int i = 0; i < fields.size() && at < 0; ++i)
            if (fields[i].compare(c.field, Qt::CaseInsensitive) == 0) at = i;
        out.append(values.value(at));
    }
    return out;
}

} // namespace

int writeToolListCsv(const QString& path, const ToolListData& list,
                     const QList<LayoutColumn>& programColumns,
                     const QList<LayoutColumn>& toolColumns)
{
    CsvWriter csv(path);
    QStringList header;
    for (const LayoutColumn& c : programColumns)
        header.append(c.title);
    for (const LayoutColumn& c : toolColumns)
        header.append(c.title);
    csv.writeRecord(header);
    const QStringList front = valuesOf(programColumns, list.programFields, list.programValues);
    int records = 0;
    for (const QStringList& tool : list.tools) {
        csv.writeRecord(front + valuesOf(toolColumns, list.toolFields, tool));
        ++records;
    }
    if (list.tools.isEmpty()) {
        csv.writeRecord(front + QStringList(toolColumns.size(), QString()));
        records = 1;
    }
    csv.commit();
    return records;
}

QString toolTableNumber(double value)
{
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

bool diameterOf(const QString& size, double* diameter)
{
    QString text = size.trimmed();
    if (text.startsWith(QChar(0x00D8)) || text.startsWith(QChar(0x00F8)))
        text = text.mid(1).trimmed();
    if (text.isEmpty()) return false;
    double value = 0;
    if (decimalOf(text, &value)) {
        if (value <= 0) return false;
        *diameter = value;
        return true;
    }
    static const QRegularExpression fraction(QStringLiteral("^(?:(\\d+)[ -])?(\\d+)/(\\d+)$"));
    const QRegularExpressionMatch m = fraction.match(text);
    if (!m.hasMatch()) return false;
    const double whole = m.captured(1).isEmpty() ? 0 : m.captured(1).toDouble();
    const double over = m.captured(3).toDouble();
    if (over == 0) return false;
    *diameter = whole + m.captured(2).toDouble() / over;
    return *diameter > 0;
}

ToolTable makeToolTable(const ToolListData& list)
{
    ToolTable table;
    QHash<int, QString> written; // tool number -> the sequence of the row written
    for (int r = 0; r < list.tools.size(); ++r) {
        const QString sequence = list.toolValue(r, QStringLiteral("S_NUMBER"));
        const QString numberText = list.toolValue(r, QStringLiteral("T_NUMBER")).trimmed();
        const int number = toolNumberOf(numberText);
        if (number < 1) {
            table.notes.append(
                QStringLiteral("The tool at sequence %1 has no tool number from 1 up (\"%2\"): "
                               "it is left out.")
                    .arg(sequence, numberText));
            continue;
        }
        if (written.contains(number)) {
            table.notes.append(QStringLiteral("T%1 is in the list again at sequence %2: only the "
                                              "tool at sequence %3 is written.")
                                   .arg(number)
                                   .arg(sequence, written.value(number)));
            continue;
        }
        written.insert(number, sequence);
        QString line = QStringLiteral("T%1 P%1").arg(number);
        const QString size = list.toolValue(r, QStringLiteral("T_SIZE"));
        double diameter = 0;
        if (diameterOf(size, &diameter))
            line += QStringLiteral(" D") + toolTableNumber(diameter);
        else if (!size.trimmed().isEmpty())
            table.notes.append(QStringLiteral("T%1: the size \"%2\" is no diameter; D is left out.")
                                   .arg(number)
                                   .arg(size.trimmed()));
        const QString offset = list.toolValue(r, QStringLiteral("T_Z_OFFSET"));
        double z = 0;
        if (decimalOf(offset, &z))
            line += QStringLiteral(" Z") + toolTableNumber(z);
        else if (!offset.trimmed().isEmpty())
            table.notes.append(
                QStringLiteral("T%1: the Z offset \"%2\" is no number; Z is left out.")
                    .arg(number)
                    .arg(offset.trimmed()));
        const QString comment = list.toolValue(r, QStringLiteral("T_DESCRIPT")).simplified();
        if (!comment.isEmpty()) line += QStringLiteral(" ;") + comment;
        table.text += line.toUtf8() + '\n';
        ++table.tools;
    }
    return table;
}

ToolTable writeToolTable(const QString& path, const ToolListData& list)
{
    ToolTable table = makeToolTable(list);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(table.text) != table.text.size() ||
        !file.commit())
        throw DataError(QStringLiteral("The file %1 could not be written: %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    return table;
}

int writeViewCsv(const QString& path, Dataset& view)
{
    CsvWriter csv(path);
    csv.writeRecord(view.fieldNames());
    int rows = 0;
    if (view.isOpen()) {
        const int count = view.displayCount();
        const int unsaved = view.state() == Dataset::State::Insert ? view.currentDisplayRow() : -1;
        constexpr int Page = 500;
        for (int first = 0; first < count; first += Page) {
            const int last = std::min(count, first + Page) - 1;
            view.prefetch(first, last);
            for (int r = first; r <= last; ++r) {
                if (r == unsaved) continue;
                QStringList row;
                row.reserve(view.fieldCount());
                for (int f = 0; f < view.fieldCount(); ++f)
                    row.append(convert::toText(view.displayValue(r, f), view.fieldInfo(f).kind));
                csv.writeRecord(row);
                ++rows;
            }
        }
    }
    csv.commit();
    return rows;
}

} // namespace corvane::exchange

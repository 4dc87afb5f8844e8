#include "exchange/ToolListData.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/ShopData.h"
#include "data/TableView.h"

#include <QFileInfo>

namespace corvane::exchange {

namespace {

int indexOf(const QStringList& names, const QString& name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Every stored row of a view as text, in the view's order, without moving its cursor.
QList<QStringList> storedRows(Dataset& view)
{
    QList<QStringList> rows;
    if (!view.isOpen()) return rows;
    const int count = view.displayCount();
    // A new row nobody saved yet is shown, but it is not part of the list.
    const int unsaved = view.state() == Dataset::State::Insert ? view.currentDisplayRow() : -1;
    view.prefetch(0, count - 1);
    for (int r = 0; r < count; ++r) {
        if (r == unsaved) continue;
        QStringList row;
        row.reserve(view.fieldCount());
        for (int f = 0; f < view.fieldCount(); ++f)
            row.append(convert::toText(view.displayValue(r, f), view.fieldInfo(f).kind));
        rows.append(row);
    }
    return rows;
}

} // namespace

int ToolListData::toolFieldIndex(const QString& field) const
{
    return indexOf(toolFields, field);
}

QString ToolListData::value(const QString& field) const
{
    return programValues.value(indexOf(programFields, field));
}

QString ToolListData::toolValue(int row, const QString& field) const
{
    return tools.value(row).value(toolFieldIndex(field));
}

ToolListData readCurrentToolList(ShopData& shop)
{
    ToolListData list;
    Dataset& programs = shop.Table1;
    Dataset& tools = shop.Table2;
    list.programFields = programs.fieldNames();
    list.toolFields = tools.fieldNames();
    if (programs.isOpen() && !programs.isEmpty()) {
        for (int f = 0; f < programs.fieldCount(); ++f)
            list.programValues.append(
                convert::toText(programs.value(f), programs.fieldInfo(f).kind));
    }
    list.tools = storedRows(tools);
    return list;
}

QList<LayoutColumn> designedColumns(const QStringList& tableFields)
{
    QList<LayoutColumn> columns;
    for (int i = 1; i < tableFields.size(); ++i)
        columns.append({tableFields[i], tableFields[i]});
    return columns;
}

QList<LayoutColumn> layoutColumns(Dataset& layout, const QStringList& tableFields,
                                  int firstBindable)
{
    QList<LayoutColumn> columns;
    const int headingField = layout.fieldIndex(QStringLiteral("heading"));
    const int fieldField = layout.fieldIndex(QStringLiteral("field"));
    if (headingField < 0) return columns;
    const QList<QStringList> rows = storedRows(layout);
    int column = 1;
    for (const QStringList& row : rows) {
        const QString heading = row.value(headingField);
        if (heading.isEmpty()) continue;
        if (column >= tableFields.size()) continue; // beyond the last designed column
        QString field = tableFields[column];
        const int named = indexOf(tableFields, fieldField < 0 ? QString() : row.value(fieldField));
        if (named >= firstBindable) field = tableFields[named];
        columns.append({heading, field});
        ++column;
    }
    return columns;
}

ToolListColumns toolListColumns(const QString& settingsFile)
{
    ToolListColumns columns;
    QStringList programFields, toolFields;
    for (const auto& f : schema::programsTable().fields)
        programFields.append(f.name);
    for (const auto& f : schema::tool8Table().fields)
        toolFields.append(f.name);
    if (!QFileInfo(settingsFile).isFile()) {
        columns.program = designedColumns(programFields);
        columns.tools = designedColumns(toolFields);
        return columns;
    }
    Connection settings(QStringLiteral("SettingsDatabase"));
    settings.setDatabaseName(settingsFile);
    settings.connect();
    TableView grid1(&settings, QStringLiteral("grid1"));
    grid1.setTableName(QStringLiteral("grid1"));
    grid1.open();
    columns.program = layoutColumns(grid1, programFields, 0);
    TableView grid2(&settings, QStringLiteral("grid2"));
    grid2.setTableName(QStringLiteral("grid2"));
    grid2.open();
    columns.tools = layoutColumns(grid2, toolFields, 1);
    return columns;
}

} // namespace corvane::exchange

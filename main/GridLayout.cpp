#include "main/GridLayout.h"

#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/FileNames.h"
#include "data/SessionState.h"
#include "ui/DBGrid.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>

namespace corvane {

namespace {

const QString SettingsFile = QStringLiteral("settings.mdb");

} // namespace

GridLayout::GridLayout(ui::DBGrid& programGrid, ui::DBGrid& toolGrid, Dataset& grid1,
                       Dataset& grid2, Dataset& picklist, const SessionState& state)
    : m_programGrid(programGrid), m_toolGrid(toolGrid), m_grid1(grid1), m_grid2(grid2),
      m_picklist(picklist), m_state(state)
{
}

void GridLayout::setDesignedColumns(ui::DBGrid& grid, const schema::TableDef& table)
{
    // Wide enough for the title, the field's name.
    const QFontMetrics metrics(grid.horizontalHeader()->font());
    QVector<GridColumn> columns;
    for (const QString& name : table.fieldNames()) {
        const int width = std::max(64, metrics.horizontalAdvance(name) + 16);
        columns.append(GridColumn{name, name, width, true, false, {}});
    }
    grid.datasetModel()->setColumns(columns);
    grid.applyColumns();
}

int GridLayout::usableWidth(qint64 width)
{
    return width < 10 || width > 500 ? 100 : int(width);
}

QString GridLayout::capitals(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

void GridLayout::applyProgramGridLayout()
{
    applyLayout(m_programGrid, m_grid1, 0);
}

void GridLayout::applyToolGridLayout()
{
    applyLayout(m_toolGrid, m_grid2, 1);
}

void GridLayout::applyLayout(ui::DBGrid& grid, Dataset& layout, int firstBindable)
{
    if (QFileInfo::exists(resolveFileName(m_state.layoutCheckFolder(), SettingsFile))) {
        DatasetModel& model = *grid.datasetModel();
        QVector<GridColumn>& columns = model.columns();
        for (GridColumn& column : columns)
            column.visible = false;

        const Dataset* data = grid.dataset();
        const QStringList fieldNames = data && data->isOpen() ? data->fieldNames() : QStringList();

        layout.first();
        int c = 1;
        while (!layout.eof()) {
            const QString heading = layout.fieldByName(QStringLiteral("heading")).asString();
            if (!heading.isEmpty() && c < columns.size()) {
                GridColumn& column = columns[c];
                column.title = heading;
                column.width = usableWidth(layout.fieldByName(QStringLiteral("width")).asInteger());
                column.visible = true;
                column.readOnly = layout.fieldByName(QStringLiteral("read_only")).asBoolean();
                const QString field = layout.fieldByName(QStringLiteral("field")).asString();
                int place = -1;
                for (int i = 0; i < fieldNames.size() && place < 0; ++i)
                    if (fieldNames[i].compare(field, Qt::CaseInsensitive) == 0) place = i;
                if (place >= firstBindable) column.fieldName = field;
                ++c;
            }
            layout.next();
        }
        layout.first();
        model.columnsChanged();
        grid.applyColumns();
    }
    m_grid2.first();
    // The main window's hook also gives the report designer its help file.
    if (afterLayout) afterLayout();
}

void GridLayout::rebuildPickLists()
{
    // A row whose save failed stays pending in the Settings window; the rows are then read
    // where they stand, without moving the cursor off it.
    if (!m_picklist.isEditing()) m_picklist.refresh();
    for (ui::DBGrid* grid : {&m_programGrid, &m_toolGrid})
        for (GridColumn& column : grid->datasetModel()->columns())
            column.pickList.clear();
    fillPickLists(m_programGrid);
    fillPickLists(m_toolGrid);
}

void GridLayout::fillPickLists(ui::DBGrid& grid)
{
    QVector<GridColumn>& columns = grid.datasetModel()->columns();
    const int fieldname = m_picklist.fieldIndex(QStringLiteral("fieldname"));
    const int item = m_picklist.fieldIndex(QStringLiteral("item"));
    if (fieldname < 0 || item < 0) {
        // The missing field's own error.
        m_picklist.fieldByName(QStringLiteral("fieldname"));
        m_picklist.fieldByName(QStringLiteral("item"));
    }
    const int newRow =
        m_picklist.state() == Dataset::State::Insert ? m_picklist.currentDisplayRow() : -1;
    const int rows = m_picklist.displayCount();
    for (int row = 0; row < rows; ++row) {
        if (row == newRow) continue; // not stored
        const QString field = capitals(convert::toText(m_picklist.displayValue(row, fieldname),
                                                       m_picklist.fieldInfo(fieldname).kind));
        const QString text =
            convert::toText(m_picklist.displayValue(row, item), m_picklist.fieldInfo(item).kind);
        for (GridColumn& column : columns) {
            if (column.fieldName == field) {
                column.pickList.append(text);
                break;
            }
        }
    }
}

} // namespace corvane

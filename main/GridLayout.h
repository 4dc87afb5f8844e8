#pragma once

#include "data/Schema.h"

#include <QString>
#include <functional>

namespace corvane {

class Dataset;
class DatasetModel;
struct SessionState;

namespace ui {
class DBGrid;
}

// The column layouts of the main window's two grids and their pick lists, taken from the
// settings database: grid1 lays out the program grid, grid2 the tool grid, picklist fills the
// drop-down lists. Start-up runs all three operations; the Settings window runs them again when
// its flags say so.
//
// Each grid has designed columns, one per field of its table in table order, bound to the field
// and titled with its name. A layout never adds, removes or reorders columns: it hides them all,
// then relabels, rebinds, sizes and shows columns 1, 2, 3 ... one per headed layout row, so
// column 0 stays hidden. Layouts are applied only when "settings.mdb" exists in the program
// folder (in an installed program: the user's data folder, where it is kept); the pick lists are
// always rebuilt.
class GridLayout
{
public:
    // `grid1`, `grid2` and `picklist` are the views of the settings tables.
    GridLayout(ui::DBGrid& programGrid, ui::DBGrid& toolGrid, Dataset& grid1, Dataset& grid2,
               Dataset& picklist, const SessionState& state);

    // Runs after each layout (the part caption).
    std::function<void()> afterLayout;

    // Gives a grid its designed columns: one per field of `table`, in table order.
    static void setDesignedColumns(ui::DBGrid& grid, const schema::TableDef& table);

    void applyProgramGridLayout();
    void applyToolGridLayout();
    void rebuildPickLists();

    // A layout width below 10 or above 500 counts as 100.
    static int usableWidth(qint64 width);
    // Capitals of the letters a to z; every other character unchanged.
    static QString capitals(const QString& text);

private:
    // `firstBindable`: the first place in the table's field list a row may bind to (the tool
    // grid never rebinds a column to S_COUNTER, the first field of Tool8).
    void applyLayout(ui::DBGrid& grid, Dataset& layout, int firstBindable);
    void fillPickLists(ui::DBGrid& grid);

    ui::DBGrid& m_programGrid;
    ui::DBGrid& m_toolGrid;
    Dataset& m_grid1;
    Dataset& m_grid2;
    Dataset& m_picklist;
    const SessionState& m_state;
};

} // namespace corvane

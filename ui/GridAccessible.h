#pragma once

#include <QModelIndex>

namespace corvane::ui {

class DBGrid;

// What assistive technology sees of a data-aware grid: a table of the columns the grid shows
// (hidden ones, such as the key columns and those a layout leaves out, are not there), with a
// title row and a row indicator column. Children are numbered row by row, the title row first
// and the indicator column first in each row, as Qt numbers those of its own tables. The current
// cell is the table's focus child and is selected from the start; the row indicator of the
// current row is selected and describes what it marks ("current row", new or being edited), as
// do the cells of a row that is new or being edited.

// Makes grids use it; called by every grid, done once.
void installGridAccessibility();

// The child number of a cell of `grid` (a model index), -1 for a hidden or invalid cell.
int gridChildIndex(const DBGrid* grid, const QModelIndex& index);
// The child number of the row indicator of `row`.
int gridRowIndicatorIndex(const DBGrid* grid, int row);

} // namespace corvane::ui

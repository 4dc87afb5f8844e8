#pragma once

#include <QString>

namespace corvane {

class ShopData;

// How many of each tool a tool list needs: a tool wears out after its life (T_LIFE, a number of
// parts), so a list made P_NUM_PARTS times needs P_NUM_PARTS / T_LIFE of it, cut to a whole
// number. Plain rules over the data module, called by the main window's Calculate Required
// button; tests drive them without a screen.
namespace requirements {

// A tool life typed as text: a decimal number with a point as the decimal separator, as every
// decimal of the program is read and written (blanks around it are ignored). Throws DataError
// "'<text>' is not a valid floating point value" for anything else.
double lifeValue(const QString& text);

// Calculate Required on the current tool list (Table1) and its tools (Table2): every tool with a
// life above 0 gets T_NUM_REQ = the whole part of P_NUM_PARTS / T_LIFE, saved row by row through
// the tool-row saving rules; a save that numbers the list anew (a row numbered 0.5) skips no
// tool. Tools without a life keep their number. Nothing happens when the
// list has no parts to make or no tools; the tool cursor then stands on the first tool. A life
// that is not a number stops the walk on its row with a DataError; the rows before it keep their
// new numbers.
void calculateRequired(ShopData& dataModule);

} // namespace requirements

} // namespace corvane

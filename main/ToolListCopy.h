#pragma once

#include <QString>

namespace corvane {

class ShopData;

// Copy Tool List: the current tool list of the data module, its header and all its tools, copied
// to a new part number in one transaction (another station sees the whole copy or none of it),
// then the first list at or after that part number made current. An empty `newPartNumber` takes
// the list's own part number; still empty, nothing is copied. The Copy Program dialog runs it,
// and so does anything that copies lists without a screen.
void copyToolList(ShopData& dataModule, const QString& newPartNumber);

} // namespace corvane

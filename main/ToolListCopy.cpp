#include "main/ToolListCopy.h"

#include "data/DataError.h"
#include "data/ShopData.h"
#include "data/WriteBatch.h"

namespace corvane {

namespace {

// Fields of Programs copied by position: P_OPERATION to P_DIRECTORY.
constexpr int FirstProgramField = 2;
constexpr int LastProgramField = 17;
// Fields of Tool8 copied by position: S_ID (replaced by the copy's key) to T_LIFE.
constexpr int FirstToolField = 1;
constexpr int LastToolField = 14;

} // namespace

void copyToolList(ShopData& dm, const QString& newPartNumber)
{
    TableView& programs = dm.Table1;
    DetailView& tools = dm.Table2;

    QString partNumber = newPartNumber;
    if (partNumber.isEmpty()) partNumber = programs.fieldByName("P_PART_NUMBER").asString();
    if (partNumber.isEmpty()) return;

    bool copiedTools = false;
    // The copy is written as one: another station sees the whole list or none of it, and a
    // failure leaves no half list behind (the views, which took the rows for saved, are read
    // again).
    try {
        // The source list: its header fields and, in tool order, its tool rows, as stored. The
        // list is claimed first, so that no other station's walk over it is half way, and its
        // tools are read again: a view kept up to date row by row may show another station's
        // Move Up half seen.
        const qint64 sourceKey = programs.fieldByName("P_ID").asInteger();
        const QString sourceId = QString::number(sourceKey);
        WriteBatch batch(dm.DAODatabase1, WriteBatch::OnError::WriteNothing,
                         {QStringLiteral("Programs"), sourceKey, {}, {}});
        tools.refresh();
        QStringList header;
        for (int f = FirstProgramField; f <= LastProgramField; ++f)
            header << programs.field(f).asString();
        QList<QStringList> toolRows;
        const int toolCount = tools.recordCount();
        tools.first();
        for (int i = 0; i < toolCount; ++i) {
            QStringList row;
            for (int f = FirstToolField; f <= LastToolField; ++f)
                row << tools.field(f).asString();
            toolRows << row;
            tools.next();
        }

        // The new header row.
        programs.insert();
        for (int f = FirstProgramField; f <= LastProgramField; ++f)
            programs.field(f).setAsString(header[f - FirstProgramField]);
        programs.fieldByName("P_PART_NUMBER").setAsString(partNumber);
        programs.post();
        const QString newKey = programs.fieldByName("P_ID").asString();

        // Back on the source; its tools are copied under the new key.
        programs.locate(QStringLiteral("P_ID"), sourceId, 0);
        for (const QStringList& row : std::as_const(toolRows)) {
            tools.append();
            for (int f = FirstToolField; f <= LastToolField; ++f)
                tools.field(f).setAsString(row[f - FirstToolField]);
            tools.fieldByName("S_ID").setAsString(newKey);
            tools.post();
        }
        batch.commit();
        copiedTools = !toolRows.isEmpty();
    } catch (...) {
        try {
            programs.cancel();
            tools.cancel();
            programs.refresh();
        } catch (const DataError&) {
            // The first failure is the one reported.
        }
        throw;
    }

    // The list is read again so that the copy stands in its part-number place, then the first
    // list at or after the new part number becomes current.
    programs.refresh();
    if (copiedTools) tools.refresh();
    programs.findNearest({partNumber});
}

} // namespace corvane

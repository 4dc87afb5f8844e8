#include "tools/ToolSequence.h"

#include "data/DataError.h"
#include "data/ShopData.h"
#include "data/WriteBatch.h"

#include <optional>

namespace corvane {

namespace {

const QString kSequence = QStringLiteral("S_NUMBER");
const QString kLink = QStringLiteral("S_ID");
const QString kToolNumber = QStringLiteral("T_NUMBER");

double sequenceOf(Dataset& ds)
{
    return ds.fieldByName(kSequence).asFloat();
}

} // namespace

ToolSequence::ToolSequence(ShopData& dataModule, SessionState& state)
    : m_dm(dataModule), m_state(state)
{
}

ToolSequence::~ToolSequence()
{
    if (!m_hooksInstalled) return;
    auto& hooks = m_dm.Table2.hooks;
    hooks.beforeInsert = nullptr;
    hooks.beforePost = nullptr;
    hooks.afterPost = nullptr;
    hooks.afterDelete = nullptr;
    hooks.afterScroll = nullptr;
}

void ToolSequence::installHooks()
{
    auto& hooks = m_dm.Table2.hooks;
    hooks.beforeInsert = [this](Dataset& ds) { beforeInsert(ds); };
    hooks.beforePost = [this](Dataset& ds) { beforePost(ds); };
    hooks.afterPost = [this](Dataset& ds) { afterPost(ds); };
    hooks.afterDelete = [this](Dataset& ds) { afterDelete(ds); };
    hooks.afterScroll = [this](Dataset& ds) { afterScroll(ds); };
    m_hooksInstalled = true;
}

// ---- hooks ----

void ToolSequence::beforeInsert(Dataset&)
{
    m_state.toolRowInserted = true;
}

// A row that is not linked yet belongs to the current tool list and comes after the current
// tool. Rows linked already (pasted, taken from the library, edited) keep their number.
void ToolSequence::beforePost(Dataset& ds)
{
    Field link = ds.fieldByName(kLink);
    if (link.asInteger() != 0) return;
    link.setAsInteger(m_dm.Table1.fieldByName(QStringLiteral("P_ID")).asInteger());
    ds.fieldByName(kSequence).setAsFloat(m_state.currentToolNumber + 1);
}

// Saving the number 0.5 asks for the whole list to be numbered 1 ... n as the rows stand.
void ToolSequence::afterPost(Dataset& ds)
{
    if (sequenceOf(ds) == 0.5)
        walk(QStringLiteral("the renumbering"), [this] { numberRowsInOrder(); });
}

// After a deletion the list is numbered again and the cursor goes one row up.
void ToolSequence::afterDelete(Dataset& ds)
{
    if (ds.recordCount() > 0) renumberSequence();
    ds.prior();
}

// A row without a positive number does not change the place where new rows go.
void ToolSequence::afterScroll(Dataset& ds)
{
    const double number = sequenceOf(ds);
    if (number > 0) m_state.currentToolNumber = number;
}

void ToolSequence::gridCellClicked()
{
    m_state.currentToolNumber = sequenceOf(m_dm.Table2);
}

// ---- renumbering ----

void ToolSequence::numberRowsInOrder()
{
    Dataset& t = m_dm.Table2;
    const int n = t.recordCount();
    t.first();
    for (int i = 1; i <= n; ++i) {
        t.edit();
        t.fieldByName(kSequence).setAsFloat(i);
        t.post();
        t.next();
    }
}

void ToolSequence::walk(const QString& command, const std::function<void()>& steps)
{
    Dataset& t = m_dm.Table2;
    t.checkBrowseMode(); // a row refused before is not written by a walk
    const Dataset::QuietCursor quiet(t);
    const int place = t.bookmark();
    try {
        const std::optional<qint64> list = m_dm.Table2.linkValue();
        const bool claimed = list && *list != 0;
        WriteBatch batch(m_dm.DAODatabase1, WriteBatch::OnError::WriteNothing,
                         claimed ? WriteBatch::Claim{QStringLiteral("Programs"), *list,
                                                     QStringLiteral("Tool8"), kLink}
                                 : WriteBatch::Claim{});
        // Rows another station added or took away meanwhile would be left out of the walk
        // (and a number given twice): the list must be the one shown.
        if (claimed) {
            const std::optional<QVector<qint64>>& stored = batch.claimedRows();
            if (!(stored ? t.holdsRows(*stored) : t.holdsStoredRows()))
                throw RowChangedError(QStringLiteral("the list changed"));
        }
        steps();
        batch.commit();
    } catch (const DataError& e) {
        // The transaction is gone with the error: the rows as stored are read again.
        const bool changedElsewhere = dynamic_cast<const RowChangedError*>(&e) != nullptr;
        try {
            t.cancel();
            t.refresh();
            t.gotoBookmark(place);
        } catch (const DataError&) {
            // The first failure is the one reported.
        } catch (const Abort&) {
        }
        if (!changedElsewhere) {
            // A server that went away took the whole walk with it; nothing was typed to keep.
            const QString lost = m_dm.DAODatabase1.lostServerText();
            if (lost.isEmpty()) throw;
            throw DataError(QStringLiteral("%1 was not saved: %2")
                                .arg(command.left(1).toUpper() + command.mid(1), lost));
        }
        QString list;
        try {
            if (m_dm.Table1.describeRow && m_dm.Table1.isOpen() && !m_dm.Table1.isEmpty()) {
                Dataset::Row row;
                for (int i = 0; i < m_dm.Table1.fieldCount(); ++i)
                    row.append(m_dm.Table1.value(i));
                list = m_dm.Table1.describeRow(row);
            }
        } catch (const DataError&) {
        }
        if (list.isEmpty()) list = QStringLiteral("the tool list");
        const QString other = m_dm.DAODatabase1.isServer() ? QStringLiteral("another station")
                                                           : QStringLiteral("another program");
        throw RowChangedError(
            QStringLiteral("%1 was changed by %2 meanwhile, so %3 was not saved (nothing of "
                           "it). The list now shows what is stored: try again if it is still "
                           "needed.")
                .arg(list.left(1).toUpper() + list.mid(1), other, command));
    }
}

void ToolSequence::renumberInPlace()
{
    Dataset& t = m_dm.Table2;
    const int place = t.bookmark();
    numberRowsInOrder();
    t.refresh();
    try {
        t.gotoBookmark(place);
    } catch (const DataError&) {
        // The place is gone: the cursor stays on the first row.
    }
}

void ToolSequence::renumberSequence()
{
    // Another station sees the renumbered list at once, not row by row.
    walk(QStringLiteral("the renumbering"), [this] { renumberInPlace(); });
}

void ToolSequence::moveUp()
{
    move(-1);
}
void ToolSequence::moveDown()
{
    move(+1);
}

// The current tool changes places with its neighbour in `direction` (-1 up, +1 down). A list
// whose numbers are out of step around the tool is numbered 1 ... n first. Renumbering and the
// swap are one walk: another station sees the two tools change places together, and two
// stations moving tools of one list never leave it with a number twice and another missing.
void ToolSequence::move(int direction)
{
    Dataset& t = m_dm.Table2;
    t.checkBrowseMode();
    const int n = t.recordCount();
    if (n < 1) return;
    const bool up = direction < 0;
    const Dataset::QuietCursor quiet(t); // the grid follows the tool once, to its new place
    const int place = t.bookmark();
    bool swapped = false;
    walk(up ? QStringLiteral("Move Up") : QStringLiteral("Move Down"), [&] {
        double c = sequenceOf(t);
        double neighbour = c;
        const int pos = t.recNo();
        if (up ? pos > 0 : pos < n - 1) {
            t.moveBy(direction);
            neighbour = sequenceOf(t);
            t.moveBy(-direction);
        }
        const double end = up ? 1 : n;
        if ((c + direction != neighbour && c != end) || c > n || c < 1) {
            renumberInPlace();
            c = sequenceOf(t);
        }
        if (up ? c == 1 : c >= n) return;
        t.moveBy(direction);
        t.edit();
        t.fieldByName(kSequence).setAsFloat(c);
        t.post();
        t.moveBy(-direction);
        t.edit();
        t.fieldByName(kSequence).setAsFloat(c + direction);
        t.post();
        swapped = true;
    });
    if (!swapped) return;
    // Every row of the list was held as stored once the walk began (the saves answer with the
    // rows they wrote, no other station's walk could come between): the two tools change
    // places without the list being read again where the engine allows.
    t.reorder();
    t.gotoBookmark(place);
    t.moveBy(direction);
}

// Sequence numbers 1 ... n, and tool numbers 1, 2, 3 ... for the rows that carry one: a row
// marked "*" keeps its mark and takes no number, an empty tool number stays empty but uses
// one up. The list is not read again: the cursor ends on the last row.
void ToolSequence::renumberTools()
{
    Dataset& t = m_dm.Table2;
    t.checkBrowseMode();
    walk(QStringLiteral("Renumber Tools"), [&] {
        const int n = t.recordCount();
        qint64 k = 1;
        bool skip = false;
        t.first();
        for (int i = 1; i <= n; ++i) {
            const QString toolNumber = t.fieldByName(kToolNumber).asString();
            if (toolNumber == QLatin1String("*")) skip = true;
            t.edit();
            if (!toolNumber.isEmpty() && toolNumber != QLatin1String("*"))
                t.fieldByName(kToolNumber).setAsInteger(k);
            t.fieldByName(kSequence).setAsFloat(i);
            t.post();
            t.next();
            if (skip)
                skip = false;
            else
                ++k;
        }
    });
}

} // namespace corvane

#include "tools/ToolSequence.h"

#include "data/DataError.h"
#include "data/ShopData.h"
#include "data/WriteBatch.h"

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
    if (sequenceOf(ds) == 0.5) numberRowsInOrder();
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

void ToolSequence::renumberSequence()
{
    Dataset& t = m_dm.Table2;
    t.checkBrowseMode();
    const int place = t.bookmark();
    {
        // Another station sees the renumbered list at once, not row by row.
        WriteBatch batch(m_dm.DAODatabase1);
        numberRowsInOrder();
        batch.commit();
    }
    t.refresh();
    try {
        t.gotoBookmark(place);
    } catch (const DataError&) {
        // The place is gone: the cursor stays on the first row.
    }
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
// whose numbers are out of step around the tool is numbered 1 ... n first.
void ToolSequence::move(int direction)
{
    Dataset& t = m_dm.Table2;
    t.checkBrowseMode();
    const int n = t.recordCount();
    if (n < 1) return;
    const bool up = direction < 0;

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
        renumberSequence();
        c = sequenceOf(t);
    }
    if (up ? c == 1 : c >= n) return;

    const int place = t.bookmark();
    {
        // Another station sees the two tools change places together.
        WriteBatch batch(m_dm.DAODatabase1);
        t.moveBy(direction);
        t.edit();
        t.fieldByName(kSequence).setAsFloat(c);
        t.post();
        t.moveBy(-direction);
        t.edit();
        t.fieldByName(kSequence).setAsFloat(c + direction);
        t.post();
        batch.commit();
    }
    t.refresh();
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
    const int n = t.recordCount();
    qint64 k = 1;
    bool skip = false;
    WriteBatch batch(m_dm.DAODatabase1);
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
    batch.commit();
}

} // namespace corvane

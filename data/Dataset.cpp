/*
 * Implements a view over stored rows. It keeps the row keys in view order, a cache of row values
 * by key filled a page at a time, a cursor with begin and end flags, and an edit buffer for the
 * row being changed or inserted. Rows are read through loadKeys and fetchRows. The write methods
 * here refuse every change. Each move or reload first ends the editing of this view and of its
 * detail views through checkBrowseMode, then fires the scroll hooks and calls notifyDetails.
 * Changes saved elsewhere arrive in changedElsewhere, which drops stale rows and reads the keys
 * again unless an edit holds them back.
 */
#include "data/Dataset.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/DetailView.h"

#include <algorithm>
#include <optional>

namespace corvane {

namespace {
// The cache is not trimmed row by row: once it holds more than this, fetchRange empties it
// completely before its next read.
constexpr int kCacheLimit = 4096; // rows kept in memory per view
// Used by storedRow: stepping down from a cached row reads this row and the 47 after it; stepping
// up reads it and the 47 before it.
constexpr int kPage = 48;         // rows fetched ahead while the cursor moves row by row
// Below this size positionOfKey searches the key list linearly; from it on it builds a
// KeyPositions index.
constexpr int kIndexKeysFrom = 1024; // views this long find a key's position through a hash

// Upper-cases only the first character, so "the row with Id 5" becomes "The row with Id 5"; an
// empty text stays empty.
QString capitalized(const QString& text)
{
    return text.left(1).toUpper() + text.mid(1);
}
} // namespace

// Registers with the connection when one is given; the destructor undoes this.
Dataset::Dataset(Connection* connection, const QString& name, QObject* parent)
    : QObject(parent), m_connection(connection), m_name(name)
{
    setObjectName(name);
    if (m_connection) m_connection->attach(this);
}

// Clears each detail view's master pointer, so that no detail view keeps a pointer to this object
// once it is destroyed.
Dataset::~Dataset()
{
    for (DetailView* d : std::as_const(m_details))
        d->m_master = nullptr;
    if (m_connection) m_connection->detach(this);
}

// Always throws. Callers, such as the refusing write methods, rely on it never returning.
void Dataset::fail(const QString& message) const
{
    throw DataError(message);
}

void Dataset::checkOpen() const
{
    if (m_state == State::Inactive)
        fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Emits stateChanged only on a real change, so entering the same state twice is silent.
void Dataset::setState(State s)
{
    if (m_state == s) return;
    m_state = s;
    emit stateChanged();
}

// ---- opening and closing ----

void Dataset::open()
{
    // Calling open on an open view does nothing: the keys and the cursor are kept.
    if (isOpen()) return;
    if (!m_connection || !m_connection->isConnected())
        fail(QStringLiteral("%1: The database is not open").arg(m_name));
    m_fields = loadFields();
    m_cache.clear();
    m_keys.clear();
    m_positions.clear();
    m_state = State::Browse; // before loading: a failing load leaves the view closed below
    try {
        // Any failure puts the view back to Inactive and rethrows; a lock is also reported to the
        // connection so it can tell when the lock is gone.
        m_keys = loadKeys();
    } catch (const LockedError&) {
        m_state = State::Inactive;
        m_connection->noteLocked();
        throw;
    } catch (...) {
        m_state = State::Inactive;
        throw;
    }
    // The cursor starts on the first row (bof true), or at -1 with both flags true when there are
    // no rows; open fires afterScroll but never beforeScroll.
    m_pos = m_keys.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_keys.isEmpty();
    emit stateChanged();
    emit reset();
    tellCurrent(m_pos);
    notifyDetails();
    if (hooks.afterScroll) hooks.afterScroll(*this);
}

void Dataset::close()
{
    if (!isOpen()) return;
    // Any edit in progress is dropped without posting and without hooks, and the statements are
    // released before the buffer is cleared.
    m_state = State::Inactive;
    m_keys.clear();
    m_positions.clear();
    m_cache.clear();
    releaseStatements();
    m_buffer.clear();
    m_modified = false;
    m_refused = false;
    m_elsewhere = false;
    m_livePending = false;
    m_insertPos = -1;
    m_pos = -1;
    m_bof = m_eof = true;
    emit stateChanged();
    emit reset();
    tellCurrent(m_pos);
    notifyDetails();
}

void Dataset::reloadKeys()
{
    // A view that cannot read its rows again keeps showing those it had.
    QHash<qint64, Row> kept;
    // The cache is swapped out so that every row is read fresh; m_keys is replaced only after
    // loadKeys succeeds, so on failure both the old keys and the old rows come back.
    kept.swap(m_cache);
    try {
        QVector<qint64> keys = loadKeys();
        m_keys.swap(keys);
    } catch (const LockedError&) {
        m_cache.swap(kept);
        m_connection->noteLocked();
        throw;
    } catch (...) {
        m_cache.swap(kept);
        throw;
    }
    // A successful read tells the connection that any lock it noted is over.
    m_connection->noteUnlocked();
    keysTakenAnew();
}

void Dataset::keysTakenAnew()
{
    // The key list has changed, so the position index must be rebuilt; the cursor returns to the
    // first row.
    m_positions.clear();
    m_pos = m_keys.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_keys.isEmpty();
    emit reset();
    tellCurrent(m_pos);
}

void Dataset::refresh()
{
    // Any edit of this view and then of each detail view is saved or cancelled first. If the
    // reload throws, beforeScroll has already run but afterScroll does not.
    checkOpen();
    checkBrowseMode();
    for (DetailView* d : std::as_const(m_details))
        d->checkBrowseMode();
    if (hooks.beforeScroll) hooks.beforeScroll(*this);
    reloadKeys();
    notifyDetails();
    if (hooks.afterScroll) hooks.afterScroll(*this);
}

void Dataset::reorder()
{
    checkOpen();
    checkBrowseMode();
    // The keys are completed and then ordered in a copy, so m_keys stays as shown until the hooks
    // run. When orderHeldRows returns false, the keys are read again from storage instead.
    completeKeys();
    QVector<qint64> keys = m_keys;
    if (!orderHeldRows(keys)) {
        refresh();
        return;
    }
    for (DetailView* d : std::as_const(m_details))
        d->checkBrowseMode();
    if (hooks.beforeScroll) hooks.beforeScroll(*this);
    m_keys.swap(keys);
    keysTakenAnew();
    notifyDetails();
    if (hooks.afterScroll) hooks.afterScroll(*this);
}

void Dataset::tellCurrent(int row)
{
    // While a QuietCursor is alive, cursor moves only set a flag; the guard emits the signal when
    // it ends.
    if (m_quietCursor > 0) {
        m_movedQuietly = true;
        return;
    }
    emit currentChanged(row);
}

Dataset::QuietCursor::~QuietCursor()
{
    // Guards may nest: only the outermost one emits, and only if a move was held back, giving one
    // currentChanged with the final row however many moves happened inside.
    if (--m_ds.m_quietCursor > 0 || !m_ds.m_movedQuietly) return;
    m_ds.m_movedQuietly = false;
    emit m_ds.currentChanged(m_ds.m_pos);
}

bool Dataset::holdsStoredRows()
{
    checkOpen();
    // A view that reads its rows with its keys must not take them up here: a walk compares its
    // saves with the values it showed.
    const QHash<qint64, Row> shownRows = m_cache;
    // keysNow may fill m_cache, so the shown rows are saved first and put back after it returns.
    QVector<qint64> stored = keysNow();
    m_cache = shownRows;
    return holdsRows(std::move(stored));
}

bool Dataset::holdsRows(QVector<qint64> stored)
{
    checkOpen();
    completeKeys();
    QVector<qint64> shown = m_keys;
    // Both lists are sorted copies, so only the set of keys counts: the same keys in another order
    // still match, but a duplicated key does not match a single one.
    std::sort(stored.begin(), stored.end());
    std::sort(shown.begin(), shown.end());
    return stored == shown;
}

// ---- cursor ----

int Dataset::recordCount() const
{
    if (!isOpen()) return 0;
    // A count may read the rest of the keys from storage, through completeKeys.
    completeKeys();
    return int(m_keys.size());
}

void Dataset::completeKeys() const
{
    // Const because counting and searching callers are const; the key list and cursor change
    // through self.
    if (!isOpen() || !keysPending()) return;
    auto* self = const_cast<Dataset*>(this);
    QVector<qint64> all = self->allKeys();
    const int had = int(m_keys.size());
    m_positions.clear();
    // If the full list begins with the keys already loaded, rows were only added at the end. For
    // example, 48 keys loaded and 100 read gives rowsAppended(48, 99), and the cursor does not
    // move.
    if (all.size() >= had && std::equal(m_keys.cbegin(), m_keys.cend(), all.cbegin())) {
        self->m_keys = std::move(all);
        if (m_keys.size() > had) emit self->rowsAppended(had, int(m_keys.size()) - 1);
        return;
    }
    // The table changed between the two reads: the list read last holds, the cursor stays on its
    // row where it still is. (The view is browsing: whatever edits completes the keys first.)
    const qint64 current = m_pos >= 0 ? m_keys.at(m_pos) : -1;
    self->m_keys = std::move(all);
    int pos = current < 0 ? -1 : positionOfKey(current);
    const bool sameRow = pos >= 0;
    if (!sameRow) pos = m_keys.isEmpty() ? -1 : 0;
    self->m_pos = pos;
    // bof is true when the cursor lands on row 0 or on no row, and eof only when the list is
    // empty.
    self->m_bof = pos <= 0;
    self->m_eof = m_keys.isEmpty();
    emit self->reset();
    emit self->currentChanged(m_pos);
    // Detail views are told only when the cursor had to move to another row.
    if (!sameRow) self->notifyDetails();
}

int Dataset::recNo() const
{
    // While a new row is being typed, the position is that of the new row, which has no key yet.
    return m_state == State::Insert ? m_insertPos : m_pos;
}

int Dataset::positionOfKey(qint64 key) const
{
    // While keys are still loading, the loaded part is searched first; the rest of the list is
    // read only when the key is not there.
    if (keysPending()) {
        const auto it = std::find(m_keys.cbegin(), m_keys.cend(), key);
        if (it != m_keys.cend()) return int(it - m_keys.cbegin());
        completeKeys();
    }
    if (m_keys.size() < kIndexKeysFrom) {
        const auto it = std::find(m_keys.cbegin(), m_keys.cend(), key);
        return it == m_keys.cend() ? -1 : int(it - m_keys.cbegin());
    }
    // A long view keeps an index of its keys, made when first needed after a change.
    if (!m_positions.built) m_positions.build(m_keys);
    return m_positions.find(key);
}

void Dataset::KeyPositions::build(const QVector<qint64>& keys)
{
    clear();
    built = true;
    if (keys.isEmpty()) return;
    const auto [lo, hi] = std::minmax_element(keys.cbegin(), keys.cend());
    // Counters are mostly dense: a table by key is then both the quickest to make and to read.
    if (quint64(*hi) - quint64(*lo) < quint64(keys.size()) * 4) {
        base = *lo;
        direct.assign(size_t(quint64(*hi) - quint64(base)) + 1, -1);
        // If a key is repeated, the direct table keeps its last position, while the sorted form
        // below finds its first.
        for (int i = 0; i < keys.size(); ++i)
            direct[size_t(quint64(keys[i]) - quint64(base))] = i;
        return;
    }
    sorted.reserve(size_t(keys.size()));
    for (int i = 0; i < keys.size(); ++i)
        sorted.emplace_back(keys[i], i);
    std::sort(sorted.begin(), sorted.end());
}

int Dataset::KeyPositions::find(qint64 key) const
{
    if (!direct.empty()) {
        // The key below base is rejected before the unsigned difference, so that difference never
        // wraps.
        if (key < base || quint64(key) - quint64(base) >= direct.size()) return -1;
        return direct[size_t(quint64(key) - quint64(base))];
    }
    // Every position is 0 or more, so the pair (key, -1) sorts before all entries for that key,
    // and lower_bound lands on the first of them.
    const auto it = std::lower_bound(sorted.cbegin(), sorted.cend(), std::pair<qint64, int>(key, -1));
    return it != sorted.cend() && it->first == key ? it->second : -1;
}

void Dataset::scrollTo(int position, bool fireHooks)
{
    // Detail views must leave editing before the master moves; a refused detail edit throws here,
    // before anything has changed.
    for (DetailView* d : std::as_const(m_details))
        d->checkBrowseMode();
    if (fireHooks && hooks.beforeScroll) hooks.beforeScroll(*this);
    const int from = m_pos;
    const bool moved = position != m_pos;
    m_pos = position;
    // currentChanged is emitted only for a real move; scrolling to the same row still notifies the
    // detail views and runs the hooks.
    if (moved) tellCurrent(m_pos);
    try {
        notifyDetails();
    } catch (const DataError&) {
        // A detail view that cannot follow (its rows locked by another program) keeps the rows
        // of this row's old place: the cursor goes back there, so both still agree.
        if (moved) {
            m_pos = from;
            // The row it returns to is a real row, so neither end flag applies.
            m_bof = m_eof = false;
            tellCurrent(m_pos);
            notifyDetails();
        }
        throw;
    }
    if (fireHooks && hooks.afterScroll) hooks.afterScroll(*this);
}

void Dataset::goToPosition(int position)
{
    checkOpen();
    checkBrowseMode();
    // Keys are completed only when the position lies past those already loaded.
    if (position >= m_keys.size()) completeKeys();
    if (m_keys.isEmpty()) {
        m_bof = m_eof = true;
        scrollTo(-1, true);
        return;
    }
    // Out-of-range positions are clamped: with 10 rows, 25 goes to 9 and -3 to 0.
    position = std::clamp(position, 0, int(m_keys.size()) - 1);
    m_bof = m_eof = false;
    scrollTo(position, true);
}

void Dataset::first()
{
    goToPosition(0);
    // goToPosition cleared the flags; first sets them after the move, so hooks that run during it
    // see bof false.
    m_bof = true;
    m_eof = m_keys.isEmpty();
}

void Dataset::last()
{
    checkOpen();
    // Completing the keys first makes the last row the true last row, not the last one loaded.
    completeKeys();
    goToPosition(int(m_keys.size()) - 1);
    m_eof = true;
    m_bof = m_keys.isEmpty();
}

void Dataset::next()
{
    moveBy(1);
}
void Dataset::prior()
{
    moveBy(-1);
}

void Dataset::moveBy(int distance)
{
    checkOpen();
    checkBrowseMode();
    // A step forward at eof or back at bof does nothing. Right after open bof is true, so prior on
    // the first row does nothing.
    if (distance == 0 || (distance > 0 && m_eof) || (distance < 0 && m_bof)) return;
    if (distance > 0 && qint64(m_pos) + distance >= m_keys.size()) completeKeys();
    const int n = int(m_keys.size());
    if (n == 0) {
        m_bof = m_eof = true;
        return;
    }
    // With 10 rows at position 8, moveBy(3) targets 11, which becomes 9 with eof set. The flags
    // are set after scrollTo, so hooks see them cleared.
    int target = m_pos + distance;
    bool hitEnd = false, hitStart = false;
    if (target >= n) {
        target = n - 1;
        hitEnd = true;
    }
    if (target < 0) {
        target = 0;
        hitStart = true;
    }
    m_bof = m_eof = false;
    scrollTo(target, true);
    m_eof = hitEnd;
    m_bof = hitStart;
}

void Dataset::setRecNo(int position)
{
    checkOpen();
    // A new row's recNo equals its own position, so asking for that position still goes through
    // goToPosition and ends the insert.
    if (position == recNo() && m_state == State::Browse) return;
    goToPosition(position);
}

void Dataset::moveToDisplayRow(int row)
{
    checkOpen();
    if (row == currentDisplayRow()) return;
    // Example: an untouched new row at display row 3 and a click on display row 5 (stored row 4).
    // Cancelling the new row moves the stored rows up, so the target becomes 4. A modified new row
    // is saved at 3 instead, and display row 5 stays 5.
    if (m_state == State::Insert && row > m_insertPos && !m_modified)
        --row; // the untouched new row goes away, the rows below it move up
    goToPosition(row);
}

void Dataset::gotoBookmark(int bookmark)
{
    checkOpen();
    checkBrowseMode();
    completeKeys();
    // A bookmark here is a row position; one past the completed list fails instead of being
    // clamped.
    if (bookmark < 0 || bookmark >= m_keys.size()) fail(QStringLiteral("Record not found"));
    goToPosition(bookmark);
}

// ---- reading ----

const Dataset::Row& Dataset::storedRow(int position, bool forDisplay) const
{
    const qint64 key = m_keys.at(position);
    auto it = m_cache.constFind(key);
    // The returned reference lives in m_cache and is valid only until a later read, which may
    // empty the cache.
    if (it != m_cache.cend()) return *it;
    // Moving row by row reads a page ahead in its direction; a row reached by a jump is read
    // alone (a grid asks for the rows it shows beforehand, see prefetch()).
    int from = position, to = position + 1;
    // Example: moving from cached row 10 to 11 reads 11..58; moving from cached row 10 to 9 reads
    // from -38 (clamped to 0) up to 9.
    if (position > 0 && m_cache.contains(m_keys[position - 1]))
        to = position + kPage;
    else if (position + 1 < m_keys.size() && m_cache.contains(m_keys[position + 1]))
        from = position - kPage + 1;
    fetchRange(from, to, forDisplay);
    it = m_cache.constFind(key);
    // The key is kept with an empty row of field-count values, so it is not read again until the
    // cache is emptied.
    if (it == m_cache.cend()) // removed from the table behind the view's back
        it = m_cache.insert(key, Row(m_fields.size()));
    return *it;
}

void Dataset::fetchRange(int from, int to, bool forDisplay) const
{
    from = std::max(0, from);
    to = std::min(int(m_keys.size()), to);
    // Emptying the cache before the read means the rows just fetched survive it.
    if (m_cache.size() > kCacheLimit) m_cache.clear();
    QVector<qint64> wanted;
    // Only uncached keys in the range are asked for; a range that is fully cached returns without
    // touching the connection.
    for (int i = from; i < to; ++i)
        if (!m_cache.contains(m_keys[i])) wanted.append(m_keys[i]);
    if (wanted.isEmpty()) return;
    auto* self = const_cast<Dataset*>(this);
    try {
        // While another program holds the file, painting a grid must not wait for it again; nor
        // for a server that was lost (it is connected to again from the idle timer).
        std::optional<Connection::NoWait> noWait;
        if (forDisplay &&
            (m_connection->isLockedOut() || !m_connection->lostServerText().isEmpty()))
            noWait.emplace(m_connection);
        try {
            self->fetchRows(wanted, m_cache);
        } catch (const DataError& e) {
            // Rewraps the error with the rows' title and keeps its lock type; the outer handlers
            // then see the rewrapped error.
            failReading(e);
        }
    } catch (const LockedError& e) {
        // readBlocked is emitted only for display reads, and only when noteLocked returns true.
        if (m_connection->noteLocked() && forDisplay) emit self->readBlocked(e.message());
        throw;
    } catch (const DataError& e) {
        // A server that went away is told once, after the paint that found it gone.
        if (forDisplay && m_connection->noteServerLost()) emit self->readBlocked(e.message());
        throw;
    }
    // Reached only after a successful read.
    m_connection->noteUnlocked();
}

void Dataset::prefetch(int firstRow, int lastRow) const
{
    if (!isOpen() || firstRow > lastRow) return;
    // Display rows are mapped to stored positions. With the new row at 3, display rows 2..6 become
    // stored rows 2..5, and display rows 4..6 become 3..5.
    if (m_state == State::Insert) { // the new row is no stored row
        if (firstRow > m_insertPos) --firstRow;
        if (lastRow >= m_insertPos) --lastRow;
    }
    fetchRange(firstRow, lastRow + 1, true);
}

QVariant Dataset::value(int index) const
{
    checkOpen();
    if (index < 0 || index >= m_fields.size())
        fail(QStringLiteral("Field index %1 out of range").arg(index));
    // While editing or inserting, values come from the buffer, not from storage.
    if (isEditing()) return m_buffer.at(index);
    if (m_pos < 0) return QVariant();
    return storedRow(m_pos).at(index);
}

int Dataset::displayCount() const
{
    if (!isOpen()) return 0;
    // Counts only the keys loaded so far; unlike recordCount it never reads more.
    return int(m_keys.size()) + (m_state == State::Insert ? 1 : 0);
}

int Dataset::currentDisplayRow() const
{
    return recNo();
}

QVariant Dataset::displayValue(int row, int index) const
{
    // Out-of-range requests from painting code give an empty value instead of throwing.
    if (!isOpen() || index < 0 || index >= m_fields.size() || row < 0 || row >= displayCount())
        return QVariant();
    if (m_state == State::Insert) {
        if (row == m_insertPos) return m_buffer.at(index);
        if (row > m_insertPos) --row;
    } else if (m_state == State::Edit && row == m_pos) {
        return m_buffer.at(index);
    }
    return storedRow(row, true).at(index);
}

// ---- fields ----

QStringList Dataset::fieldNames() const
{
    QStringList out;
    for (const FieldInfo& f : m_fields)
        out.append(f.name);
    return out;
}

int Dataset::fieldIndex(const QString& name) const
{
    // Most callers spell the name as the table does: that is the quick comparison.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == name) return i;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Field Dataset::fieldByName(const QString& name)
{
    checkOpen();
    const int i = fieldIndex(name);
    if (i < 0) fail(QStringLiteral("%1: Field '%2' not found").arg(m_name, name));
    return Field(this, i);
}

Field Dataset::field(int index)
{
    checkOpen();
    if (index < 0 || index >= m_fields.size())
        fail(QStringLiteral("Field index %1 out of range").arg(index));
    return Field(this, index);
}

void Dataset::setValue(int index, const QVariant& v)
{
    checkOpen();
    if (index < 0 || index >= m_fields.size())
        fail(QStringLiteral("Field index %1 out of range").arg(index));
    if (!isEditing()) fail(QStringLiteral("Dataset not in edit or insert mode"));
    const FieldInfo& f = m_fields[index];
    // Counter fields and fields with no base column (computed ones) are refused.
    if (f.kind == schema::Kind::Counter || f.baseColumn.isEmpty())
        fail(QStringLiteral("Field '%1' cannot be modified").arg(f.name));
    m_buffer[index] = v;
    // Each field records whether it was typed; writeInsert, writeUpdate and refuseChangedRow use
    // these flags.
    m_changed[index] = true;
    m_modified = true;
    emit rowChanged(currentDisplayRow());
}

// ---- editing ----

qint64 Dataset::writeInsert(const Row&, const QVector<bool>&)
{
    // The base view is read-only: all three write methods always fail.
    fail(QStringLiteral("Cannot modify a read-only dataset"));
}

bool Dataset::writeUpdate(qint64, const Row&, const QVector<bool>&, const Row&, Row&)
{
    fail(QStringLiteral("Cannot modify a read-only dataset"));
}

void Dataset::writeDelete(qint64)
{
    fail(QStringLiteral("Cannot modify a read-only dataset"));
}

void Dataset::startNewRow(int position)
{
    m_insertPos = position;
    // A fresh buffer of empty values with nothing marked as changed; m_original is not set for a
    // new row.
    m_buffer = Row(m_fields.size());
    m_changed = QVector<bool>(m_fields.size(), false);
    m_modified = false;
    m_refused = false;
    m_bof = m_eof = false;
    setState(State::Insert);
    // rowInserted comes before currentChanged, so listeners count the new row before the cursor
    // points at it.
    emit rowInserted(position);
    tellCurrent(position);
    notifyDetails();
}

void Dataset::insert() { newRow(false); }

void Dataset::append() { newRow(true); }

void Dataset::newRow(bool atEnd)
{
    checkOpen();
    checkBrowseMode();
    completeKeys();
    if (!canModify()) fail(QStringLiteral("Cannot modify a read-only dataset"));
    for (DetailView* d : std::as_const(m_details))
        d->checkBrowseMode();
    if (hooks.beforeInsert) hooks.beforeInsert(*this);
    if (hooks.beforeScroll) hooks.beforeScroll(*this);
    // insert puts the new row at the cursor (at 0 when there is no row), and append puts it after
    // the last key once all keys are complete.
    startNewRow(atEnd ? int(m_keys.size()) : std::max(m_pos, 0));
    if (hooks.afterInsert) hooks.afterInsert(*this);
    if (hooks.afterScroll) hooks.afterScroll(*this);
}

void Dataset::edit()
{
    checkOpen();
    if (isEditing()) return;
    completeKeys();
    // Editing an empty view starts a new row instead.
    if (m_keys.isEmpty()) {
        insert();
        return;
    }
    if (!canModify()) fail(QStringLiteral("Cannot modify a read-only dataset"));
    if (hooks.beforeEdit) hooks.beforeEdit(*this);
    m_buffer = storedRow(m_pos);
    // A copy of the row as read; writeUpdate gets it as the original, and changedElsewhere
    // compares against it.
    m_original = m_buffer;
    m_changed = QVector<bool>(m_fields.size(), false);
    m_modified = false;
    m_refused = false;
    m_elsewhere = false;
    setState(State::Edit);
    if (hooks.afterEdit) hooks.afterEdit(*this);
}

void Dataset::post()
{
    checkOpen();
    if (!isEditing()) return;
    if (hooks.beforePost) hooks.beforePost(*this);
    // A failure to write names the row as the user knows it; on a lost server what was typed
    // is kept for a save once it is back.
    const auto failSaving = [this](const DataError& e, const char* what) {
        // Always throws. A lock stays a LockedError so callers can tell it apart from other
        // failures; the view stays in editing with its buffer.
        QString message =
            QStringLiteral("%1 could not be %2: %3")
                .arg(capitalized(rowName(m_buffer)), QLatin1String(what), e.message());
        if (m_connection && !m_connection->lostServerText().isEmpty())
            message += QStringLiteral(" What you typed is kept: save it again then.");
        if (dynamic_cast<const LockedError*>(&e)) throw LockedError(message);
        throw DataError(message);
    };
    if (m_state == State::Insert) {
        qint64 key = 0;
        try {
            key = writeInsert(m_buffer, m_changed);
        } catch (const RowChangedError&) {
            // A conflict error already carries its user message and passes through unchanged.
            throw;
        } catch (const DataError& e) {
            failSaving(e, "saved");
        }
        // Any cached entry for the new key is dropped, so the row is read back as stored,
        // including values filled in by storage.
        m_cache.remove(key);
        const int pos = m_insertPos;
        m_keys.insert(pos, key);
        m_positions.clear();
        m_insertPos = -1;
        m_pos = pos;
        leaveEditing();
        emit rowChanged(pos);
        notifyDetails();
    } else {
        const qint64 key = m_keys.at(m_pos);
        bool written = true;
        Row stored;
        try {
            // An unmodified edit writes nothing and counts as saved.
            written = !m_modified || writeUpdate(key, m_buffer, m_changed, m_original, stored);
        } catch (const RowGoneError&) {
            throw RowGoneError(QStringLiteral("%1 could not be saved: %2 deleted it after it was "
                                              "read here. Cancel your edit (Esc); the row is gone.")
                                   .arg(capitalized(rowName(m_buffer)), otherParty()));
        } catch (const RowChangedError&) {
            throw;
        } catch (const DataError& e) {
            failSaving(e, "saved");
        }
        // refuseChangedRow either throws, leaving the edit open, or returns when the stored row
        // already holds every typed value, in which case the save finishes as if it had been
        // written.
        if (!written) refuseChangedRow(key);
        // An empty stored row means writeUpdate gave back no values, so the row is read again when
        // next shown.
        if (stored.isEmpty())
            m_cache.remove(key);
        else
            m_cache.insert(key, stored);
        leaveEditing();
        emit rowChanged(m_pos);
        notifyDetails();
    }
    if (hooks.afterPost) hooks.afterPost(*this);
}

void Dataset::leaveEditing()
{
    // m_changed is left as it is; edit and startNewRow reset it.
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    m_refused = false;
    m_elsewhere = false;
    setState(State::Browse);
}

void Dataset::cancel()
{
    checkOpen();
    if (!isEditing()) return;
    if (hooks.beforeCancel) hooks.beforeCancel(*this);
    if (m_state == State::Insert) {
        const int row = m_insertPos;
        m_insertPos = -1;
        // Example: 5 rows and a new row appended at 5; cancelling it puts the cursor on row 4.
        m_pos = m_keys.isEmpty() ? -1 : std::min(row, int(m_keys.size()) - 1);
        leaveEditing();
        emit rowRemoved(row);
        tellCurrent(m_pos);
        notifyDetails();
    } else {
        leaveEditing();
        emit rowChanged(m_pos);
    }
    if (hooks.afterCancel) hooks.afterCancel(*this);
}

QString Dataset::rowsTitle() const
{
    // rowsName, when set, overrides the table name; a view with no stored table is named after the
    // view itself.
    if (!rowsName.isEmpty()) return rowsName;
    const QString table = storedTable();
    return table.isEmpty() ? QStringLiteral("the rows of %1").arg(m_name)
                           : QStringLiteral("the table %1").arg(table);
}

void Dataset::failReading(const DataError& e, const char* doing) const
{
    // For example "Reading the table Orders failed: ...", where the first word comes from the
    // doing argument.
    const QString message =
        QStringLiteral("%1 %2 failed: %3").arg(QLatin1String(doing), rowsTitle(), e.message());
    if (dynamic_cast<const LockedError*>(&e)) throw LockedError(message);
    throw DataError(message);
}

QString Dataset::otherParty() const
{
    return m_connection && m_connection->isServer() ? QStringLiteral("another station")
                                                    : QStringLiteral("another program");
}

QString Dataset::rowName(const Row& row) const
{
    QString name;
    // describeRow is tried first. Otherwise the first Counter field with a value is used, giving
    // for example "the row with Id 17", and failing that "the current row".
    if (describeRow) name = describeRow(row);
    if (name.isEmpty()) {
        int keyField = -1;
        for (int i = 0; i < m_fields.size() && keyField < 0; ++i)
            if (m_fields[i].kind == schema::Kind::Counter) keyField = i;
        name = keyField >= 0 && !row.value(keyField).isNull()
                   ? QStringLiteral("the row with %1 %2")
                         .arg(m_fields[keyField].name, row.value(keyField).toString())
                   : QStringLiteral("the current row");
    }
    return name;
}

void Dataset::refuseChangedRow(qint64 key)
{
    // The row as the other program left it, with what was typed here over it: the edit goes on,
    // and only an explicit save puts the typed values over the other program's change.
    m_cache.remove(key);
    rowChangedElsewhere(key);
    const Row stored = storedRow(m_pos);
    bool alreadyThere = true;
    for (int i = 0; i < m_fields.size(); ++i) {
        // Untyped fields take the new stored values. Typed ones are compared as text for their
        // kind, so Price 12 typed here and 12 saved elsewhere count as the same.
        if (!m_changed.value(i))
            m_buffer[i] = stored.value(i);
        else if (convert::toText(m_buffer[i], m_fields[i].kind) !=
                 convert::toText(stored.value(i), m_fields[i].kind))
            alreadyThere = false;
    }
    // The next save passes this freshly read row to writeUpdate as its original.
    m_original = stored;
    m_elsewhere = false; // read again now
    // Every value typed is what the row holds now (the same change made elsewhere, or a save
    // whose answer the server never sent): nothing is left to write.
    if (alreadyThere) return;
    m_refused = true;
    emit rowChanged(m_pos);
    throw RowChangedError(
        QStringLiteral("%1 was changed by %2 after it was read here, so your change was not "
                       "saved. The row now shows that change with what you typed over it: save "
                       "the row again (Enter) to put your values over it, or cancel your edit "
                       "(Esc) to keep the other change.")
            .arg(capitalized(rowName(stored)), otherParty()));
}

void Dataset::checkBrowseMode()
{
    if (!isEditing()) return;
    // Called before every move, reload, insert and delete; a refused save blocks them all until
    // the user saves again or cancels.
    if (m_refused) {
        // Leaving the row is no answer to the refusal: the other change is not overwritten
        // behind the user's back, and what was typed is not dropped either.
        throw RowChangedError(
            QStringLiteral("Your change to %1 has not been saved: %2 changed the row after it "
                           "was read here. Save the row again (Enter) to put your values over "
                           "that change, or cancel your edit (Esc) to keep it.")
                .arg(rowName(m_buffer), otherParty()));
    }
    // A row with typed values is saved, and an untouched one is cancelled. A failed save throws,
    // so the cursor does not move.
    if (m_modified)
        post();
    else
        cancel();
}

void Dataset::remove()
{
    checkOpen();
    if (m_state == State::Insert) {
        // Deleting the row being typed only drops it; nothing is written.
        cancel();
        return;
    }
    if (m_keys.isEmpty()) fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!canModify()) fail(QStringLiteral("Cannot modify a read-only dataset"));
    // A view that refuses deletes returns quietly, without hooks or a message.
    if (refusesDeletes()) return;
    completeKeys();
    try {
        if (hooks.beforeDelete) hooks.beforeDelete(*this);
    } catch (const Abort&) {
        // An Abort from beforeDelete ends the delete silently; any other exception passes on to
        // the caller.
        return;
    }
    for (DetailView* d : std::as_const(m_details))
        d->checkBrowseMode();
    if (hooks.beforeScroll) hooks.beforeScroll(*this);
    const qint64 key = m_keys.at(m_pos);
    try {
        writeDelete(key);
    } catch (const DataError& e) {
        const QString message = QStringLiteral("%1 could not be deleted: %2")
                                    .arg(capitalized(rowName(storedRow(m_pos))), e.message());
        if (dynamic_cast<const LockedError*>(&e)) throw LockedError(message);
        throw DataError(message);
    }
    // A row deleted while it was being edited loses its edit without posting.
    if (m_state == State::Edit) leaveEditing();
    const int row = m_pos;
    m_keys.remove(row);
    m_positions.clear();
    m_cache.remove(key);
    // The row below moves up into the cursor's place, or the new last row takes it. For example,
    // deleting row 4 of 5 leaves the cursor on 3. Both flags are true only when the view is now
    // empty.
    m_pos = m_keys.isEmpty() ? -1 : std::min(row, int(m_keys.size()) - 1);
    m_bof = m_eof = m_keys.isEmpty();
    emit rowRemoved(row);
    tellCurrent(m_pos);
    notifyDetails();
    if (hooks.afterDelete) hooks.afterDelete(*this);
    if (hooks.afterScroll) hooks.afterScroll(*this);
}

// ---- searching ----

bool Dataset::findNearest(const QVariantList&)
{
    checkOpen();
    // The base view has no index or search: both search methods always fail.
    fail(QStringLiteral("FindKey/FindNearest method requires an indexed table"));
}

bool Dataset::locate(const QString&, const QVariant&, int)
{
    checkOpen();
    fail(QStringLiteral("Locate is not supported by this view"));
}

// ---- live changes ----

bool Dataset::concerns(const SavedChange& change) const
{
    const QString table = storedTable();
    // Table names are compared ignoring case; a view with no stored table is never concerned.
    return !table.isEmpty() && change.table.compare(table, Qt::CaseInsensitive) == 0;
}

bool Dataset::orderDependsOn(const QStringList&) const
{
    // In the base view no update can change the row order.
    return false;
}

void Dataset::changedElsewhere(const QList<SavedChange>& changes, bool everything)
{
    if (!isOpen()) return;
    bool keysChanged = everything || m_livePending;
    QList<qint64> rows; // changed in place
    bool editedRowChanged = false;
    const qint64 editedKey =
        m_state == State::Edit && m_pos >= 0 && m_pos < m_keys.size() ? m_keys[m_pos] : -1;
    for (const SavedChange& c : changes) {
        if (!concerns(c)) continue;
        // Inserts and deletes, updates to fields that order the view, and views whose keys are not
        // row keys all need the keys read again.
        if (c.kind != SavedChange::Updated || orderDependsOn(c.fields) || !keysAreRowKeys())
            keysChanged = true;
        // Inserted rows have no cached values to drop; updated and deleted rows do.
        if (c.kind == SavedChange::Inserted || !keysAreRowKeys()) continue;
        rows.append(c.key);
        if (c.key == editedKey) editedRowChanged = true;
    }
    if (!keysChanged && rows.isEmpty()) return;

    // Reading again never waits: for another program's lock, or for a server that is gone.
    // What cannot be read now is read at a later look.
    Connection::NoWait noWait(m_connection);
    // A file-wide notice names no row, so the edited row is read and compared as text with
    // m_original. A read failure counts as no change.
    if (everything && editedKey >= 0 && !m_elsewhere) {
        // A file tells only that something changed: the edited row is compared as stored.
        try {
            QHash<qint64, Row> now;
            fetchRows({editedKey}, now);
            const Row stored = now.value(editedKey);
            for (int i = 0; i < m_fields.size() && !editedRowChanged; ++i)
                editedRowChanged = convert::toText(stored.value(i), m_fields[i].kind) !=
                                   convert::toText(m_original.value(i), m_fields[i].kind);
        } catch (const DataError&) {
        }
    }
    if (editedRowChanged && !m_elsewhere) {
        // The edit is never overwritten; the flag lets its save run into the conflict rule in
        // writeUpdate and refuseChangedRow.
        m_elsewhere = true; // marked, never replaced: the save follows the conflict rule
        emit rowChanged(m_pos);
    }

    // A new row being typed, or a detail row in editing, would lose its place: the change waits
    // until the editing is over.
    bool busy = m_state == State::Insert;
    for (const DetailView* d : std::as_const(m_details))
        busy = busy || d->isEditing();
    const int current = m_pos;
    const qint64 currentKey = m_pos >= 0 && m_pos < m_keys.size() ? m_keys[m_pos] : -1;
    bool currentChanged = false;
    for (qint64 key : std::as_const(rows)) {
        // The edited row's buffer is left alone; only other changed rows are dropped from the
        // cache and reported.
        if (key == editedKey) continue;
        m_cache.remove(key);
        rowChangedElsewhere(key);
        if (key == currentKey) currentChanged = true;
    }
    if (busy) {
        // Stale rows are dropped even when busy; only the reload of the keys waits, through
        // m_livePending, for the next call.
        m_livePending = m_livePending || keysChanged;
        return;
    }
    if (keysChanged) {
        try {
            if (everything) {
                // Which rows changed is not known: every row is read again when shown (the row
                // being edited keeps its own values).
                m_cache.clear();
                currentChanged = true;
            }
            // If the keys cannot be read now, m_livePending keeps the reload for the next call,
            // and the view keeps its old keys.
            QVector<qint64> keys = keysNow();
            m_livePending = false;
            takeKeys(std::move(keys));
        } catch (const DataError&) {
            m_livePending = true;
            return;
        }
    } else {
        for (qint64 key : std::as_const(rows)) {
            const int pos = positionOfKey(key);
            // Without a key reload, each changed row still present is repainted in place.
            if (pos >= 0) emit rowChanged(pos);
        }
    }
    const bool moved = m_pos != current || (m_pos >= 0 && m_keys.value(m_pos) != currentKey);
    if (m_state == State::Browse && (moved || currentChanged)) {
        // Failures and aborts in following the change are swallowed, and the view stays as it is;
        // nothing is thrown to the caller.
        try {
            if (moved) notifyDetails();
            if (hooks.afterScroll) hooks.afterScroll(*this);
        } catch (const DataError&) {
        } catch (const Abort&) {
        }
    }
}

void Dataset::takeKeys(QVector<qint64> keys)
{
    const qint64 currentKey = m_pos >= 0 && m_pos < m_keys.size() ? m_keys[m_pos] : -1;
    int pos = -1;
    // The cursor stays on its key wherever that key now is in the new list.
    if (currentKey >= 0) {
        const auto it = std::find(keys.cbegin(), keys.cend(), currentKey);
        if (it != keys.cend()) pos = int(it - keys.cbegin());
    }
    if (pos < 0 && m_state == State::Edit && currentKey >= 0) {
        // The row being edited was deleted elsewhere: it stays where it was until the edit ends
        // (its save then says it is gone).
        pos = std::clamp(m_pos, 0, int(keys.size()));
        keys.insert(pos, currentKey);
        if (!m_elsewhere) m_elsewhere = true;
    }
    // Otherwise the old position is clamped into the new list, or set to -1 when the list is
    // empty.
    if (pos < 0) pos = keys.isEmpty() ? -1 : std::clamp(m_pos, 0, int(keys.size()) - 1);
    m_keys = std::move(keys);
    m_positions.clear();
    m_pos = pos;
    m_bof = pos <= 0;
    m_eof = m_keys.isEmpty();
    emit reset();
    tellCurrent(m_pos);
}

void Dataset::notifyDetails()
{
    // A detail view that throws stops the loop, so the detail views after it are not told.
    for (DetailView* d : std::as_const(m_details))
        d->masterChanged();
}

} // namespace corvane

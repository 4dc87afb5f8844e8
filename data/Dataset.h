#pragma once

#include "data/Field.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <vector>

namespace corvane {

class Connection;
class DataError;
class DetailView;
struct SavedChange;

// The cursor over the rows of a view: the behaviour every window relies on.
//
// A view holds the ordered keys of its rows, not the rows: values are fetched in pages when they
// are read, through a bounded cache, so a view of a large table stays small and quick. The
// current row is a position in the key list. A row is edited in a buffer and written by post().
//
// Hooks run around insert, post, delete and every move of the cursor. A before-hook may throw
// Abort: the operation then does not happen (silently for delete).
class Dataset : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Row = QVector<QVariant>;
    using Hook = std::function<void(Dataset&)>;

    struct Hooks
    {
        Hook beforeInsert, afterInsert;
        Hook beforeEdit, afterEdit;
        Hook beforePost, afterPost;
        Hook beforeCancel, afterCancel;
        Hook beforeDelete, afterDelete;
        Hook beforeScroll, afterScroll;
    };
    Hooks hooks;

    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };

    // How a row is named in messages ("tool 3 \"End mill\""); without it, by its key field.
    std::function<QString(const Row& row)> describeRow;
    // How the view's rows are named in messages ("the tool lists"); without it, by their table.
    QString rowsName;

    Dataset(Connection* connection, const QString& name, QObject* parent = nullptr);
    ~Dataset() override;

    const QString& name() const { return m_name; }
    Connection* connection() const { return m_connection; }

    // Opening and closing.
    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }

    // The cursor. Positions count from 0; -1 on an empty view.
    void first();
    void last();
    void next();
    void prior();
    void moveBy(int distance);
    void setRecNo(int position);
    // Moves to a row as a grid shows it (the unsaved new row counted): the new row is saved or
    // dropped first, and the cursor lands on the row that was shown there.
    void moveToDisplayRow(int row);
    int recNo() const;
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    int recordCount() const; // stored rows; an unsaved new row is not counted
    bool isEmpty() const { return m_keys.isEmpty() && m_state != State::Insert; }

    // Editing.
    void insert();
    void append(); // a new row after the last one
    void edit();   // on an empty view this starts a new row
    void post();
    void cancel();
    void remove(); // delete the current row
    bool isModified() const { return m_modified; }
    // A pending change is saved, an untouched edit or new row is dropped. This is the implicit
    // save of leaving a row (a scroll, a change of the master row, a walk over the rows): a row
    // whose save was refused (see isRefused) is not written by it, the call fails instead.
    void checkBrowseMode();
    // The row being edited was refused by its last save (another program changed it since it
    // was read): it holds what was typed over that change until the user saves it again
    // explicitly (post) or cancels the edit.
    bool isRefused() const { return m_refused && isEditing(); }
    // The row being edited was changed by another station or program since it was read here
    // (live changes mark it; the row is not replaced under the user). Saving it follows the
    // rule for a row changed elsewhere.
    bool isChangedElsewhere() const { return m_elsewhere && isEditing(); }

    // Fields, by name in any letter case or by position in table order.
    int fieldCount() const { return m_fields.size(); }
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const; // -1 when missing
    const FieldInfo& fieldInfo(int index) const { return m_fields.at(index); }
    Field fieldByName(const QString& name); // throws for a missing field
    Field field(int index);                 // throws for a bad position
    QVariant value(int index) const;        // of the current row (the buffer while editing)
    void setValue(int index, const QVariant& v);

    // Remembering the cursor position: a place counted in rows, valid after a re-read too.
    int bookmark() const { return recNo(); }
    void gotoBookmark(int bookmark); // throws when the place no longer exists

    // Searching. findNearest needs an index (table views); locate is the view's own.
    virtual bool findNearest(const QVariantList& values);
    virtual bool locate(const QString& field, const QVariant& value, int options);

    // Reads the rows again from the database; the cursor goes to the first row.
    void refresh();
    // As refresh(), but a view that can tell its order from the values it holds (every row held
    // as stored, as after a walk that saved the rows it moved) puts them in order without
    // reading them again.
    void reorder();
    // Whether the view holds the rows stored now, the same ones whatever their order (their keys
    // are read again to tell; the values the view holds are left as they are), or the rows whose
    // keys are `stored`. A walk over a list another station added rows to or took rows from
    // since it was read would number it wrongly; a row of it changed elsewhere refuses its save
    // in the walk.
    bool holdsStoredRows();
    bool holdsRows(QVector<qint64> stored);

    // For grids: rows as shown, the unsaved new row included, read without moving the cursor.
    // While the rest of a long view is still being read, only its first rows are shown;
    // rowsAppended() tells when the others come.
    int displayCount() const;
    // Whether the view holds all its keys (false while the rest of a long view is still read).
    bool hasAllKeys() const { return !isOpen() || !keysPending(); }
    int currentDisplayRow() const;
    QVariant displayValue(int row, int fieldIndex) const;
    // Reads the display rows first..last, where not read yet, in one go: a grid calls it for the
    // rows it is about to paint.
    void prefetch(int firstRow, int lastRow) const;

    // While a QuietCursor lives, the cursor moves without telling the views (currentChanged) each
    // time: a walk over the rows moves it many times, and a grid following every move would
    // select and scroll for nothing. The views are told once, where the cursor ends.
    class QuietCursor
    {
    public:
        explicit QuietCursor(Dataset& ds) : m_ds(ds) { ++m_ds.m_quietCursor; }
        ~QuietCursor();
        QuietCursor(const QuietCursor&) = delete;
        QuietCursor& operator=(const QuietCursor&) = delete;

    private:
        Dataset& m_ds;
    };

signals:
    void reset();              // the rows were read anew (opened, closed, re-read)
    void rowInserted(int row); // a display row appeared (a new, unsaved row)
    void rowRemoved(int row);  // a display row went away
    void rowChanged(int row);  // values of a display row changed
    void rowsAppended(int first, int last); // the rest of a long view came after its first rows
    void currentChanged(int row);
    void stateChanged();
    // Rows a grid wanted could not be read because another program holds a lock; sent once
    // until reading works again. The rows are left as they were shown.
    void readBlocked(const QString& message);

protected:
    // What a concrete view supplies.
    virtual QVector<FieldInfo> loadFields() = 0;
    virtual QVector<qint64> loadKeys() = 0;
    // A long view may give only its first keys from loadKeys() and read the rest meanwhile:
    // keysPending() is then true until allKeys() has given the whole list (the first keys
    // included, unless the table changed in between). Every operation that needs the whole list
    // asks for it; the view may also do so once it has it.
    virtual bool keysPending() const { return false; }
    virtual QVector<qint64> allKeys() { return m_keys; }
    void completeKeys() const; // throws DataError
    virtual void fetchRows(const QVector<qint64>& keys, QHash<qint64, Row>& into) = 0;
    virtual qint64 writeInsert(const Row& values, const QVector<bool>& set);
    // Saves the changed fields of a row, provided it still holds `original`, the values it had
    // when this view read it. Returns false, writing nothing, when another program changed the
    // row since; fails when the row is gone. `stored` gets the row as now stored where the
    // database tells it with the write (else it is left empty, and the row is read again).
    virtual bool writeUpdate(qint64 key, const Row& values, const QVector<bool>& changed,
                             const Row& original, Row& stored);
    virtual void writeDelete(qint64 key);
    virtual bool canModify() const { return false; }
    // The row of `key` is to be read from the database again (after another program changed it);
    // views that keep rows of their own beside the cache refresh them here.
    virtual void rowChangedElsewhere(qint64 key) { Q_UNUSED(key); }
    // Live changes: whether a change saved elsewhere is one of this view's rows (by default a
    // row of its table), whether changing `fields` moves rows in the view's order, and the whole
    // key list as it is now (read at once, without a reading on a thread).
    virtual bool concerns(const SavedChange& change) const;
    virtual bool orderDependsOn(const QStringList& fields) const;
    virtual QVector<qint64> keysNow() { return loadKeys(); }
    // Puts `keys` in the view's order by the values held for them; false, `keys` untouched,
    // when the order cannot be told so (a row not held, an order by text).
    virtual bool orderHeldRows(QVector<qint64>& keys) const
    {
        Q_UNUSED(keys);
        return false;
    }
    // Whether the view's keys are its rows' keys in their table (a query's are its positions).
    virtual bool keysAreRowKeys() const { return true; }
    // The table the view's rows are stored in, for messages; empty when there is none.
    virtual QString storedTable() const { return QString(); }
    virtual bool refusesDeletes() const { return false; }
    // The view is closing: prepared statements go.
    virtual void releaseStatements() {}
    // Before the cursor leaves its row; detail views save themselves here.
    virtual void beforeLeavingRow() {}

    [[noreturn]] void fail(const QString& message) const;
    void checkOpen() const;
    void reloadKeys(); // keys read again, cache dropped; the cursor to the first row
    // The keys were put anew (read again or reordered): the cursor to the first row, the views
    // told.
    void keysTakenAnew();
    const QVector<qint64>& keys() const { return m_keys; }
    int positionOfKey(qint64 key) const;
    void goToPosition(int position); // with scroll hooks; the row is left in browse mode first
    void invalidateCache() { m_cache.clear(); }
    // A view that reads whole rows while it loads its keys puts them here.
    QHash<qint64, Row>& cache() { return m_cache; }

private:
    friend class Connection;
    friend class DetailView;
    const Row& storedRow(int position, bool forDisplay = false) const;
    // After a save was refused: the row is read again and what was typed kept over it. Returns
    // normally when the row already holds every value typed (the save needs no writing).
    void refuseChangedRow(qint64 key);
    // The row as named in messages: "the tool 3 \"End mill\"", "the row with P_ID 7".
    QString rowName(const Row& row) const;
    // Who else may have changed a row: another station (server) or program (file).
    QString otherParty() const;

protected:
    // The rows as named in messages: rowsName, else "the table <name>".
    QString rowsTitle() const;
    // A failure to read or search the rows, as the user is told of it: "Reading the tool lists
    // failed: ...". A lock held by another program stays a LockedError.
    [[noreturn]] void failReading(const DataError& e, const char* doing = "Reading") const;

private:
    void leaveEditing(); // the buffer goes, the view browses
    // Called by the connection with the changes saved elsewhere since it last looked
    // (`everything`: it cannot tell which, as for a file): the rows and keys concerned are read
    // again, never the row being edited.
    void changedElsewhere(const QList<SavedChange>& changes, bool everything);
    // Takes a new key list, keeping the cursor on its row (and the edited row in it).
    void takeKeys(QVector<qint64> keys);
    // Reads positions from..to-1 not yet read; `forDisplay`: for painting, which must not wait
    // for a lock again once the connection is locked out.
    void fetchRange(int from, int to, bool forDisplay = false) const;
    void setState(State s);
    void notifyDetails();
    void scrollTo(int position, bool fireHooks);
    void startNewRow(int position);
    void newRow(bool atEnd); // insert() and append()

    Connection* m_connection;
    QString m_name;
    State m_state = State::Inactive;
    QVector<FieldInfo> m_fields;
    QVector<qint64> m_keys;
    int m_pos = -1;
    bool m_bof = true;
    bool m_eof = true;
    // The row being edited or inserted.
    Row m_buffer;
    Row m_original; // the edited row as it was read, to tell another program's change
    QVector<bool> m_changed;
    bool m_modified = false;
    bool m_refused = false;
    bool m_elsewhere = false;   // the edited row changed elsewhere since it was read
    bool m_livePending = false; // changes came while the view could not take them
    int m_insertPos = -1;
    mutable QHash<qint64, Row> m_cache;
    // Where each key of a long view stands; made when first needed after a change.
    struct KeyPositions
    {
        bool built = false;
        qint64 base = 0;
        std::vector<int> direct;                    // dense keys: the position of key base + i
        std::vector<std::pair<qint64, int>> sorted; // other keys: (key, position) by key
        void clear()
        {
            built = false;
            direct.clear();
            sorted.clear();
        }
        void build(const QVector<qint64>& keys);
        int find(qint64 key) const;
    };
    mutable KeyPositions m_positions;
    QList<DetailView*> m_details;
    int m_quietCursor = 0;       // QuietCursor objects alive
    bool m_movedQuietly = false; // the cursor moved meanwhile
    void tellCurrent(int row);   // currentChanged, unless the cursor is quiet
};

} // namespace corvane

#pragma once

#include "data/SessionState.h"

#include <QString>
#include <functional>

namespace corvane {

class Dataset;
class ShopData;

// The order of the tools of the current tool list (Table2): how a new row is linked and
// numbered, the renumbering rules, Move Up, Move Down, Renumber Tools and what follows a
// deletion. Plain code over the data module and the shared state, called by the tool grid's
// hooks and the main window's commands; tests drive it without a screen.
class ToolSequence
{
public:
    ToolSequence(ShopData& dataModule, SessionState& state);
    // Takes the rules off Table2 again when they were put on it.
    ~ToolSequence();
    ToolSequence(const ToolSequence&) = delete;
    ToolSequence& operator=(const ToolSequence&) = delete;

    // Puts the rules on Table2: before-insert, before-post, after-post, after-delete and
    // after-scroll.
    void installHooks();

    // A click on a tool row: the clicked row's S_NUMBER becomes CurrentToolNumber (0 when empty).
    void gridCellClicked();

    void renumberSequence(); // RenumberSequence
    void moveUp();
    void moveDown();
    void renumberTools();

private:
    // The hooks on Table2.
    void beforeInsert(Dataset& ds);
    void beforePost(Dataset& ds);
    void afterPost(Dataset& ds);
    void afterDelete(Dataset& ds);
    void afterScroll(Dataset& ds);

    // Numbers the rows 1 ... n in the order they stand, one save per row, from the first row;
    // the cursor ends on the last row.
    void numberRowsInOrder();
    // RenumberSequence's steps inside a walk: the list renumbered, read again, the cursor back.
    void renumberInPlace();
    // Move Up (direction -1) and Move Down (+1).
    void move(int direction);
    // Runs `steps`, a walk over the shown list named `command` in messages, as one: every save
    // in one transaction, the list claimed against other stations' walks. When a row of the
    // walk was changed or deleted elsewhere (or anything else fails), nothing of it is written:
    // its own edits are cancelled, the list is read again, and the message names the list.
    void walk(const QString& command, const std::function<void()>& steps);

    ShopData& m_dm;
    SessionState& m_state;
    bool m_hooksInstalled = false;
};

} // namespace corvane

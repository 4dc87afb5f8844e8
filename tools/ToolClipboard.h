#pragma once

#include "data/SessionState.h"

#include <QStringList>
#include <functional>

namespace corvane {

class ShopData;

// The tool clipboard: thirteen text values of one tool row, copied from the current tool row
// and pasted as a new row of the current tool list.
class ToolClipboard
{
public:
    ToolClipboard(ShopData& dataModule, SessionState& state);

    // The fields of the thirteen slots, in slot order.
    static const QStringList& slotFields();

    void copy();
    // Copy, ask (the function returns true for OK), delete on OK.
    void cut(const std::function<bool()>& confirm);
    void paste();
    // Delete Tool: copy, then delete at once.
    void deleteTool();

private:
    ShopData& m_dm;
    SessionState& m_state;
};

} // namespace corvane

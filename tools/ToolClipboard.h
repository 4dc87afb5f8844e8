#pragma once

#include "data/CorvaneTypes.h"

#include <QStringList>
#include <functional>

namespace corvane {

class TDataModule1;

// The tool clipboard: thirteen text values of one tool row, copied from the current tool row
// and pasted as a new row of the current tool list.
class ToolClipboard
{
public:
    ToolClipboard(TDataModule1& dataModule, CorvaneTypes& state);

    // The fields of the thirteen slots, in slot order.
    static const QStringList& slotFields();

    void copy();
    // Copy, ask (the function returns true for OK), delete on OK.
    void cut(const std::function<bool()>& confirm);
    void paste();
    // Delete Tool: copy, then delete at once.
    void deleteTool();

private:
    TDataModule1& m_dm;
    CorvaneTypes& m_state;
};

} // namespace corvane

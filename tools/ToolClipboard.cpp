#include "tools/ToolClipboard.h"

#include "data/ShopData.h"

namespace corvane {

ToolClipboard::ToolClipboard(ShopData& dataModule, SessionState& state)
    : m_dm(dataModule), m_state(state)
{
}

const QStringList& ToolClipboard::slotFields()
{
    static const QStringList fields{
        "T_NUMBER", "T_DESCRIPT", "T_MATERIAL", "T_RADIUS", "T_DEPTH", "T_STAND_OU", "T_Z_OFFSET",
        "T_COMP",   "S_NUMBER",   "S2_DESCRIP", "T_HOLDER", "T_MEMO",  "T_LIFE"};
    return fields;
}

// Thirteen texts of the current tool row; all empty on an empty list.
void ToolClipboard::copy()
{
    Dataset& t = m_dm.Table2;
    const QStringList& fields = slotFields();
    for (int i = 0; i < fields.size(); ++i)
        m_state.toolClipboard[i] = t.fieldByName(fields[i]).asString();
}

void ToolClipboard::cut(const std::function<bool()>& confirm)
{
    copy();
    if (confirm && !confirm()) return;
    m_dm.Table2.remove();
}

// A new row of the current tool list with the clipboard's values. It is linked here, so it
// keeps the copied number.
void ToolClipboard::paste()
{
    Dataset& t = m_dm.Table2;
    t.insert();
    const QStringList& fields = slotFields();
    for (int i = 0; i < fields.size(); ++i)
        t.fieldByName(fields[i]).setAsString(m_state.toolClipboard[i]);
    t.fieldByName(QStringLiteral("S_ID"))
        .setAsString(m_dm.Table1.fieldByName(QStringLiteral("P_ID")).asString());
    t.post();
}

void ToolClipboard::deleteTool()
{
    copy();
    m_dm.Table2.remove();
}

} // namespace corvane

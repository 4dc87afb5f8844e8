#pragma once

#include "exchange/NcProgram.h"

#include <QList>
#include <QString>

namespace corvane::exchange {

struct ToolListData;

// One tool of the check: a tool number of the list, of the program, or of both.
struct NcToolState
{
    enum class State {
        Matched,     // in the list and called in the program
        NotInList,   // called in the program but not in the list: an error
        NeverCalled, // in the list but never called: a warning
    };
    State state = State::Matched;
    int number = -1;     // -1: a tool called by name, or a list row without a tool number
    QString label;       // "T5", "\"DRILL 6\"", or the list's tool number as written
    QString description; // the list's description of the tool
    QString comment;     // the program's comment on the tool
    qint64 calls = 0;
    QList<qint64> lines; // the first lines of its calls

    // "12, 340, 1022", with "… (N calls)" after the lines shown when there are more calls.
    QString linesText(int shown = 12) const;
    // "in the list and the program", "called but not in the tool list", "in the list, never
    // called".
    QString stateText() const;
};

struct NcCheckResult
{
    QList<NcToolState> tools; // tool numbers ascending, then tools without a number
    int matched = 0;
    int notInList = 0;
    int neverCalled = 0;

    bool mismatched() const { return notInList > 0 || neverCalled > 0; }
    // "12 tools match. 1 tool is called but not in the tool list. 1 tool of the list is never
    // called."
    QString summary() const;
};

// The tool number a tool list's T_NUMBER names: "5", "05", "T5", " t05 " give 5; -1 for none.
int toolNumberOf(const QString& text);

// Compares the tools of a list (its T_NUMBER and T_DESCRIPT) with the tools a program calls.
// Tools called by name match the list's tool with that description, in any letter case. A tool
// number the list holds twice counts once, with the first description.
NcCheckResult compareToolCalls(const ToolListData& list, const QList<NcToolCalls>& calls);

// Where a tool list's NC program is: its file name (P_FILE_NAME) in its folder (P_DIRECTORY),
// else in the folder of NC programs (`ncPath`, the setting NCPath), else in `fallbackFolder`
// (empty: the working directory). A file name with a folder of its own is taken as it is. The
// file is found without regard to the letter case of its name. Empty when the list names no
// file.
QString ncProgramPath(const QString& fileName, const QString& directory, const QString& ncPath,
                      const QString& fallbackFolder = {});

// The same for a tool list's header values.
QString ncProgramPath(const ToolListData& list, const QString& ncPath,
                      const QString& fallbackFolder = {});

// What the check says when it cannot compare: the list names no NC file.
QString noNcFileMessage();
// The program was read but calls no tool.
QString noToolCallsMessage(const QString& path);

} // namespace corvane::exchange

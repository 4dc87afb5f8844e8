/*
 * Compares the tools a tool list names with the tools an NC program calls, and finds the program
 * file a list refers to. compareToolCalls first builds one state per distinct list tool, marked as
 * never called. It then merges each program call into a list entry, by number or, for a call by
 * name, by description. Calls that match no entry are collected apart and appended at the end, and
 * the whole list is sorted by number before the three outcomes are counted. NcToolState and
 * NcCheckResult turn the outcome into text, and ncProgramPath picks the folder in which to look
 * for the file name.
 */
#include "exchange/NcCheck.h"

#include "data/FileNames.h"
#include "exchange/ToolListData.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <algorithm>

namespace corvane::exchange {

namespace {

// Descriptions and called names are compared after collapsing whitespace and case folding, so "
// Drill  6" equals "DRILL 6".
QString sameText(const QString& text)
{
    return text.simplified().toCaseFolded();
}

QString plural(int n, const char* one, const char* many)
{
    // For example plural(1, "tool", "tools") gives "1 tool" and plural(3, ...) gives "3 tools".
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

} // namespace

QString NcToolState::linesText(int shown) const
{
    QStringList parts;
    for (int i = 0; i < lines.size() && i < shown; ++i)
        parts.append(QString::number(lines[i]));
    QString text = parts.join(QLatin1String(", "));
    // `calls` counts every call while `lines` holds at most MaxLines entries. The suffix appears
    // when some calls are not listed, e.g. 3 lines of 20 calls give "10, 50, 90 … (20 calls)". The
    // C locale keeps the count independent of the user's locale.
    if (calls > parts.size())
        text += QStringLiteral(" … (%1 calls)").arg(QLocale::c().toString(calls));
    return text;
}

QString NcToolState::stateText() const
{
    switch (state) {
    case State::Matched:
        return QStringLiteral("in the list and the program");
    case State::NotInList:
        return QStringLiteral("called but not in the tool list");
    case State::NeverCalled:
        return QStringLiteral("in the list, never called");
    }
    return QString();
}

QString NcCheckResult::summary() const
{
    QStringList parts;
    // The match sentence is also written when there are no tools at all, so an empty result reads
    // "0 tools match." rather than an empty string.
    if (matched > 0 || tools.isEmpty())
        parts.append(matched == 1 ? QStringLiteral("1 tool matches.")
                                  : QStringLiteral("%1 tools match.").arg(matched));
    if (notInList > 0)
        parts.append(plural(notInList, "tool is", "tools are") +
                     QStringLiteral(" called but not in the tool list."));
    if (neverCalled > 0)
        parts.append(plural(neverCalled, "tool", "tools") +
                     QStringLiteral(" of the list never called."));
    return parts.join(QLatin1Char(' '));
}

int toolNumberOf(const QString& text)
{
    QString t = text.trimmed();
    // One leading T in either case is accepted, with blanks after it. The rest must be 1 to 9
    // digits, which keeps toInt within an int. " t05 " gives 5, while "T" and "5A" give -1.
    if (t.startsWith(QLatin1Char('T'), Qt::CaseInsensitive)) t = t.mid(1).trimmed();
    if (t.isEmpty() || t.size() > 9) return -1;
    for (const QChar c : std::as_const(t))
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    return t.toInt();
}

NcCheckResult compareToolCalls(const ToolListData& list, const QList<NcToolCalls>& calls)
{
    NcCheckResult result;
    QList<NcToolState>& states = result.tools;
    QHash<int, int> byNumber; // tool number -> its state
    const int numberField = list.toolFieldIndex(QStringLiteral("T_NUMBER"));
    const int descriptionField = list.toolFieldIndex(QStringLiteral("T_DESCRIPT"));
    // row.value() gives empty text for an index outside the row, so a short row reads as an empty
    // number and description.
    for (const QStringList& row : list.tools) {
        const QString written = row.value(numberField).trimmed();
        const QString description = row.value(descriptionField).trimmed();
        const int number = toolNumberOf(written);
        NcToolState s;
        s.state = NcToolState::State::NeverCalled;
        s.description = description;
        if (number >= 0) {
            // A tool number already seen is skipped, so the first row's description is the one
            // kept.
            if (byNumber.contains(number)) continue;
            s.number = number;
            s.label = QStringLiteral("T%1").arg(number);
            byNumber.insert(number, int(states.size()));
        } else {
            // A row whose number does not parse is kept under its written text unless both its
            // number and its description are empty.
            if (written.isEmpty() && description.isEmpty()) continue; // an empty row
            s.label = written.isEmpty() ? QStringLiteral("(no number)") : written;
        }
        states.append(s);
    }

    // Each merge re-sorts the lines and trims them to MaxLines, so the earliest lines survive. The
    // first non-empty comment is kept.
    const auto take = [](NcToolState& s, const NcToolCalls& c) {
        s.state = NcToolState::State::Matched;
        s.calls += c.calls;
        s.lines += c.lines;
        std::sort(s.lines.begin(), s.lines.end());
        if (s.lines.size() > NcToolCalls::MaxLines) s.lines.resize(NcToolCalls::MaxLines);
        if (s.comment.isEmpty()) s.comment = c.comment;
    };
    // Unmatched calls are collected apart, so the search by description below looks only at list
    // tools and never at earlier unmatched calls.
    QList<NcToolState> extra;
    for (const NcToolCalls& c : calls) {
        if (c.number >= 0) {
            const auto found = byNumber.constFind(c.number);
            if (found != byNumber.constEnd()) {
                take(states[*found], c);
                continue;
            }
            NcToolState s;
            s.state = NcToolState::State::NotInList;
            s.number = c.number;
            s.label = QStringLiteral("T%1").arg(c.number);
            s.calls = c.calls;
            s.lines = c.lines;
            s.comment = c.comment;
            extra.append(s);
            continue;
        }
        // A tool called by name: the list's tool of that description, numbered ones first.
        const QString wanted = sameText(c.name);
        int match = -1;
        for (int i = 0; i < states.size() && match < 0; ++i)
            if (states[i].number >= 0 && sameText(states[i].description) == wanted) match = i;
        for (int i = 0; i < states.size() && match < 0; ++i)
            if (sameText(states[i].description) == wanted) match = i;
        if (match >= 0) {
            take(states[match], c);
            continue;
        }
        NcToolState s;
        s.state = NcToolState::State::NotInList;
        s.label = QLatin1Char('"') + c.name + QLatin1Char('"');
        s.calls = c.calls;
        s.lines = c.lines;
        s.comment = c.comment;
        extra.append(s);
    }
    states += extra;
    // stable_sort puts numbered tools in ascending order; tools without a number compare equal and
    // keep their order, list rows before unmatched calls.
    std::stable_sort(states.begin(), states.end(), [](const NcToolState& a, const NcToolState& b) {
        if ((a.number < 0) != (b.number < 0)) return a.number >= 0;
        return a.number >= 0 && a.number < b.number;
    });
    // The tally is taken after all merging, so each entry is counted once in its final state.
    for (const NcToolState& s : std::as_const(states)) {
        switch (s.state) {
        case NcToolState::State::Matched:
            ++result.matched;
            break;
        case NcToolState::State::NotInList:
            ++result.notInList;
            break;
        case NcToolState::State::NeverCalled:
            ++result.neverCalled;
            break;
        }
    }
    return result;
}

QString ncProgramPath(const QString& fileName, const QString& directory, const QString& ncPath,
                      const QString& fallbackFolder)
{
    // A blank or empty name gives an empty path, which the callers treat as "no program named".
    const QString name = fileName.trimmed();
    if (name.isEmpty()) return QString();
    // An absolute name bypasses the folder chain.
    if (QDir::isAbsolutePath(name)) return resolveFileName(QString(), name);
    // Each fallback is used only when the previous folder is empty after trimming; fallbackFolder
    // itself is not trimmed.
    QString folder = directory.trimmed();
    if (folder.isEmpty()) folder = ncPath.trimmed();
    if (folder.isEmpty()) folder = fallbackFolder;
    return resolveFileName(folder, name);
}

QString ncProgramPath(const ToolListData& list, const QString& ncPath,
                      const QString& fallbackFolder)
{
    // Reads the program's file name and folder from the list's header values.
    return ncProgramPath(list.value(QStringLiteral("P_FILE_NAME")),
                         list.value(QStringLiteral("P_DIRECTORY")), ncPath, fallbackFolder);
}

QString noNcFileMessage()
{
    return QStringLiteral("The tool list names no NC program: enter its file name in the NC "
                          "file field (P_FILE_NAME) or choose the file.");
}

QString noToolCallsMessage(const QString& path)
{
    return QStringLiteral("The NC program %1 calls no tool: no T word, TOOL CALL or T= was "
                          "found in it.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace corvane::exchange

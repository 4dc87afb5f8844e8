#pragma once

// exchange/: what Corvane exchanges with the world outside its databases, as plain rules
// without widgets: reading an NC program's tool calls and checking them against a tool list,
// writing tool lists and the tool library as CSV files and as a control's tool table, and
// reading CSV files into the tool library. The windows (tools/) and corvane-db (dbtool/) both
// use it. It uses data/ and nothing else of the program.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace corvane::exchange {

// The tool calls of one NC program, per tool: how often it is called, the lines of the calls
// and the comment the post-processor wrote for it.
struct NcToolCalls
{
    int number = -1; // the tool number; -1 for a tool called by name
    QString name;    // a tool called by name (T="DRILL 6", TOOL CALL "DRILL 6"), as written
    qint64 calls = 0;
    QList<qint64> lines; // the first MaxLines lines of its calls, ascending
    QString comment;

    static constexpr int MaxLines = 1000;
};

// Reads the tool calls of an NC program line by line, in constant memory however long the
// program is (only the tools and their call lines are kept). It knows the usual dialects and
// tells them apart by themselves, line by line:
//
//  - ISO / Fanuc style: a T word names a tool ("T5", "T05", "t5"); it is called by an M6 on the
//    same line ("T5 M6", "M6 T5", "M06") or on a later line before the next T word (a T word
//    alone preselects the next tool). In a program without any M6 every T word is a call, and a
//    four-digit T word is the lathe form TTOO, tool TT with offset OO ("T0101" is tool 1).
//    Comments stand in parentheses or after ';'.
//  - Heidenhain: "TOOL CALL 5 Z S3000" calls tool 5, "TOOL CALL "DRILL 6" Z" the tool of that
//    name; a line's block number comes first; comments after ';' or on "*" lines.
//  - Siemens: "T5 D1" and named tools T="DRILL 6", called as the ISO rules say (an M6 when
//    the program has any); comments after ';'.
//
// A tool's comment is the comment on its call's line; else a comment anywhere that begins
// with its T word, as the tool tables post-processors write at the top ("(T5 D=6. - DRILL)");
// else a comment standing alone on the line before the call.
class NcReader
{
public:
    NcReader();

    // Feeds the next line (without its line end; a trailing CR is ignored).
    void addLine(QByteArrayView line);
    // Ends the program; the result is complete afterwards.
    void finish();

    // The tools called, tool numbers ascending, then tools called by name, in name order.
    const QList<NcToolCalls>& tools() const { return m_result; }
    qint64 lineCount() const { return m_line; }

    // Reads a whole file in blocks. `progress` gets the bytes read and the file's size after
    // every block; returning false stops the reading (cancelled() is then true).
    struct FileResult
    {
        QString error; // empty when the file was read to its end
        bool cancelled = false;
        qint64 lines = 0;
        qint64 bytes = 0;
        QList<NcToolCalls> tools;
    };
    static FileResult readFile(const QString& path,
                               const std::function<bool(qint64 done, qint64 total)>& progress = {});

private:
    struct Word
    {
        int number = -1;         // as written: "T0101" is 101
        bool fourDigits = false; // written with four digits (the lathe form TTOO)
        QByteArray key;          // upper case, for a tool called by name
        QString name;            // the name as written
    };
    struct Tool
    {
        Word word;
        qint64 calls = 0;
        QList<qint64> lines;
        QString sameLineComment, precedingComment;
    };
    struct Call
    {
        Word word;
        qint64 line = 0;
        QString lineComment;
        QString precedingComment;
    };
    using Tools = QHash<QByteArray, Tool>;

    // A line that holds a byte that may matter (see addLine).
    void addSignificantLine(QByteArrayView line);
    static QByteArray keyOf(const Word& word);
    static void add(Tools& into, const Call& call);
    QString precedingComment() const;

    qint64 m_line = 0;
    qint64 m_m6Count = 0;
    bool m_finished = false;
    bool m_havePending = false;
    Call m_pending; // the T word waiting for its M6
    // The comment that stood alone on a line, and that line.
    QString m_commentLine;
    qint64 m_commentLineNumber = -1;
    // Direct calls (TOOL CALL); T words an M6 confirmed; every T word (the calls of a program
    // without any M6).
    Tools m_direct, m_changed, m_selected;
    // Comments that begin with a T word, by the word's number: the first one each.
    QHash<int, QString> m_tableComments;
    QList<NcToolCalls> m_result;
};

} // namespace corvane::exchange

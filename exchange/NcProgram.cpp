/*
 * Scans an NC program for the tools it calls and the comments that describe them. readFile reads
 * the file in blocks and splits it into lines. It passes only lines holding a significant byte to
 * addSignificantLine; any other line just advances the line counter. addSignificantLine recognises
 * TOOL CALL lines, "*" comment lines and ISO-style T, T=, T"name" and M6 words, recording calls in
 * three tables: direct calls, every selected T word, and the T words an M6 changes to. finish()
 * must follow the last line and runs once: it picks changed or selected words depending on whether
 * any M6 appeared, merges duplicates, attaches comments and sorts the result.
 */
#include "exchange/NcProgram.h"

#include "exchange/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <memory>

namespace corvane::exchange {

namespace {

// 1 << 20 bytes, i.e. 1 MiB per read.
constexpr qsizetype BlockSize = 1 << 20;

// What a byte tells the reader. A line matters only when it holds a significant byte: a tool or
// M word, a comment, a Heidenhain comment line. Most lines of a long program are moves and hold
// none.
enum ByteKind : unsigned char { Plain, Significant, LineEnd };
struct ByteKinds
{
    // Filled at compile time; every byte not listed stays Plain. '\r' is Plain, so CR LF lines
    // split at the LF and the CR is stripped later.
    ByteKind kind[256] = {};
    constexpr ByteKinds()
    {
        // Bytes that can start a T or M word, a parenthesised or semicolon comment, or a "*"
        // comment line, in both letter cases.
        for (const char c : {'T', 't', 'M', 'm', '(', ';', '*'})
            kind[static_cast<unsigned char>(c)] = Significant;
        kind[static_cast<unsigned char>('\n')] = LineEnd;
    }
    constexpr ByteKind operator[](unsigned char c) const { return kind[c]; }
};
constexpr ByteKinds byteKind;
// A longer line is cut here (its tool words are at its start in every real program).
constexpr qsizetype LongestLine = 1 << 16;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

qsizetype skipBlanks(QByteArrayView s, qsizetype i)
{
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return i;
}

// Whether `s` holds `word` at `i`, in any letter case.
bool hasWordAt(QByteArrayView s, qsizetype i, const char* word)
{
    const qsizetype n = qsizetype(std::strlen(word));
    if (i + n > s.size()) return false;
    for (qsizetype k = 0; k < n; ++k)
        if (upper(s[i + k]) != word[k]) return false;
    return true;
}

// Digits at `i`: their value (capped) and count; `end` gets the first position after them.
int readNumber(QByteArrayView s, qsizetype i, qsizetype* end, int* digits)
{
    // Digits are added only while the value is below 100000000, so the result is at most 999999999
    // and fits an int; further digits are still counted.
    qint64 value = 0;
    int count = 0;
    while (i < s.size() && isDigit(s[i])) {
        if (value < 100000000) value = value * 10 + (s[i] - '0');
        ++count;
        ++i;
    }
    *end = i;
    *digits = count;
    return int(value);
}

QString commentText(QByteArrayView bytes)
{
    return fromUtf8OrWindows1252(bytes).trimmed();
}

// The number of the T word a comment begins with ("T5 D=6. - DRILL" gives 5); -1 for none.
int tableCommentNumber(const QString& comment)
{
    // A comment must begin with T or t followed by a digit; "TX" and "T" alone give -1.
    if (comment.size() < 2 || comment[0].toUpper() != QLatin1Char('T') || !comment[1].isDigit())
        return -1;
    int i = 1;
    qint64 value = 0;
    while (i < comment.size() && comment[i].isDigit()) {
        if (value < 100000000) value = value * 10 + comment[i].digitValue();
        ++i;
    }
    if (i < comment.size() && comment[i].isLetterOrNumber()) return -1; // "T5X": not a T word
    return int(value);
}

} // namespace

NcReader::NcReader() = default;

QByteArray NcReader::keyOf(const Word& word)
{
    // The prefix keeps kinds apart: names get "N" plus the upper-cased name, four-digit words "F",
    // others "T". So T0101 keys as "F101" and T101 as "T101".
    if (!word.key.isEmpty()) return QByteArrayLiteral("N") + word.key;
    return (word.fourDigits ? QByteArrayLiteral("F") : QByteArrayLiteral("T")) +
           QByteArray::number(word.number);
}

void NcReader::add(Tools& into, const Call& call)
{
    // operator[] creates the tool on first use. The first call sets the word and comments, and
    // later calls only fill comments that are still empty. Lines are capped at MaxLines in reading
    // order.
    Tool& tool = into[keyOf(call.word)];
    if (tool.calls == 0) {
        tool.word = call.word;
        tool.sameLineComment = call.lineComment;
        tool.precedingComment = call.precedingComment;
    } else {
        if (tool.sameLineComment.isEmpty()) tool.sameLineComment = call.lineComment;
        if (tool.precedingComment.isEmpty()) tool.precedingComment = call.precedingComment;
    }
    ++tool.calls;
    if (tool.lines.size() < NcToolCalls::MaxLines) tool.lines.append(call.line);
}

QString NcReader::precedingComment() const
{
    // m_line has already been advanced to the current line, so only a comment line directly above
    // counts.
    return m_commentLineNumber == m_line - 1 ? m_commentLine : QString();
}

void NcReader::addLine(QByteArrayView line)
{
    for (const char c : line)
        if (byteKind[static_cast<unsigned char>(c)] == Significant) {
            addSignificantLine(line);
            return;
        }
    // Lines without a significant byte are only counted.
    ++m_line; // a line of moves: no tool, no comment
}

void NcReader::addSignificantLine(QByteArrayView line)
{
    ++m_line;
    // Drops the CR of a CR LF ending, so a comment at line end carries no CR.
    if (line.endsWith('\r')) line.chop(1);

    QByteArrayView comment;
    bool haveComment = false;
    bool code = false; // anything but comments and blanks
    QVarLengthArray<Word, 4> words;
    bool m6 = false;
    bool directCall = false;
    Word direct;

    // Heidenhain: an optional block number, then "TOOL CALL" or a "*" comment line.
    qsizetype start = skipBlanks(line, 0);
    // Skips a leading block number. Blanks after the number are skipped only when there was one,
    // so a "*" comment line needs a block number.
    qsizetype afterNumber = start;
    while (afterNumber < line.size() && isDigit(line[afterNumber]))
        ++afterNumber;
    const qsizetype head = afterNumber > start ? skipBlanks(line, afterNumber) : start;
    qsizetype scanFrom = 0;
    // Matched in any letter case; 9 is the length of "TOOL CALL". A call names its tool by a
    // quoted name or by a number.
    if (hasWordAt(line, head, "TOOL CALL")) {
        code = true;
        qsizetype i = skipBlanks(line, head + 9);
        if (i < line.size() && line[i] == '"') {
            const qsizetype close = line.indexOf('"', i + 1);
            if (close > i + 1) {
                direct.name = commentText(line.sliced(i + 1, close - i - 1));
                // The key is the trimmed, upper-cased bytes used for merging; the name is the
                // decoded text shown to the user.
                direct.key = line.sliced(i + 1, close - i - 1).trimmed().toByteArray().toUpper();
                directCall = !direct.key.isEmpty();
            }
        } else if (i < line.size() && isDigit(line[i])) {
            qsizetype end = 0;
            int digits = 0;
            direct.number = readNumber(line, i, &end, &digits);
            directCall = true;
        }
        // The rest of the line is Heidenhain's: only its comment counts.
        const qsizetype semicolon = line.indexOf(';', head);
        if (semicolon >= 0) {
            comment = line.sliced(semicolon + 1);
            haveComment = true;
        }
        scanFrom = line.size();
    } else if (afterNumber > start && head < line.size() && line[head] == '*') {
        comment = line.sliced(head + 1);
        while (!comment.isEmpty() && (comment.front() == '-' || isBlank(comment.front())))
            comment = comment.sliced(1);
        haveComment = true;
        scanFrom = line.size();
    }

    // ISO and Siemens words.
    bool afterLetter = false;
    for (qsizetype p = scanFrom; p < line.size(); ++p) {
        const char c = line[p];
        // Only the first comment of a line is kept. An unclosed parenthesis runs to the end of the
        // line.
        if (c == '(') {
            qsizetype close = line.indexOf(')', p + 1);
            if (close < 0) close = line.size();
            if (!haveComment) {
                comment = line.sliced(p + 1, close - p - 1);
                haveComment = true;
            }
            p = close;
            afterLetter = false;
            continue;
        }
        // A semicolon ends the scan; the rest of the line is comment.
        if (c == ';') {
            if (!haveComment) {
                comment = line.sliced(p + 1);
                haveComment = true;
            }
            break;
        }
        if (isBlank(c)) {
            afterLetter = false;
            continue;
        }
        // Ensures a line holding only "N40 (DRILL)" is not marked as code, so it can become the
        // comment naming what follows.
        if ((c == 'N' || c == 'n') && !afterLetter && p + 1 < line.size() && isDigit(line[p + 1])) {
            // A block number is no code: "N40 (DRILL)" is a comment line.
            while (p + 1 < line.size() && isDigit(line[p + 1]))
                ++p;
            continue;
        }
        // Any other character makes the line code, so its comment never becomes a preceding
        // comment.
        code = true;
        if (!isLetter(c)) {
            afterLetter = false;
            continue;
        }
        const char u = upper(c);
        if (afterLetter || (u != 'T' && u != 'M')) {
            afterLetter = true;
            continue;
        }
        qsizetype i = skipBlanks(line, p + 1);
        // Accepts "T=5" and "T=\"name\"" as well as "T5" and "T\"name\"", with blanks allowed
        // around '='.
        if (u == 'T' && i < line.size() && line[i] == '=') i = skipBlanks(line, i + 1);
        if (u == 'T' && i < line.size() && line[i] == '"') {
            const qsizetype close = line.indexOf('"', i + 1);
            if (close > i + 1) {
                Word w;
                w.name = commentText(line.sliced(i + 1, close - i - 1));
                w.key = line.sliced(i + 1, close - i - 1).trimmed().toByteArray().toUpper();
                if (!w.key.isEmpty()) words.append(w);
                p = close;
                afterLetter = false;
                continue;
            }
        }
        // Blanks may sit between the letter and its digits ("T 5"). M06 gives 6 and counts, while
        // a '.' after the digits, as in "M6.1", does not count.
        if (i < line.size() && isDigit(line[i])) {
            qsizetype end = 0;
            int digits = 0;
            const int value = readNumber(line, i, &end, &digits);
            if (u == 'T') {
                Word w;
                w.number = value;
                // Four-digit T words are flagged so finish() can read them as lathe words when no
                // M6 appears.
                w.fourDigits = digits == 4;
                words.append(w);
            } else if (value == 6 && (end >= line.size() || line[end] != '.')) {
                m6 = true;
            }
            // p moves to the last digit, and the loop's ++p moves past it.
            p = end - 1;
            afterLetter = false;
            continue;
        }
        afterLetter = true; // "TRANS", "T#1", "MSG": no tool word
    }

    const QString lineComment = haveComment ? commentText(comment) : QString();
    const int tableNumber = lineComment.isEmpty() ? -1 : tableCommentNumber(lineComment);
    // A comment beginning with a T word is kept as a tool table entry; the first comment per
    // number wins.
    if (tableNumber >= 0 && !m_tableComments.contains(tableNumber))
        m_tableComments.insert(tableNumber, lineComment);
    const QString preceding = precedingComment();

    // Direct calls and every T word are recorded whether or not the line holds M6.
    if (directCall) add(m_direct, {direct, m_line, lineComment, preceding});
    for (const Word& w : words)
        add(m_selected, {w, m_line, lineComment, preceding});
    // An M6 with T words changes to the first T; if more follow, the last is pending for the next
    // M6. An M6 without a T takes the pending word from an earlier line, keeping that line's
    // number and comments. For example "T5" then "M6" records T5 at its own line, and "T5 M6 T7"
    // changes to 5 and leaves 7 pending.
    if (m6) {
        ++m_m6Count;
        if (!words.isEmpty()) {
            add(m_changed, {words.front(), m_line, lineComment, preceding});
            m_havePending = words.size() > 1;
            if (m_havePending) m_pending = {words.back(), m_line, lineComment, preceding};
        } else if (m_havePending) {
            add(m_changed, m_pending);
            m_havePending = false;
        }
    } else if (!words.isEmpty()) {
        m_havePending = true;
        m_pending = {words.back(), m_line, lineComment, preceding};
    }

    // A comment alone on its line names what follows, unless it belongs to a tool table.
    if (!code && !lineComment.isEmpty() && tableNumber < 0) {
        m_commentLine = lineComment;
        m_commentLineNumber = m_line;
    }
}

void NcReader::finish()
{
    // Guards against a second call merging and appending the tools again.
    if (m_finished) return;
    m_finished = true;
    // If any M6 appeared, only tools changed by M6 count as calls; otherwise every T word does.
    const bool changesByM6 = m_m6Count > 0;
    const Tools& words = changesByM6 ? m_changed : m_selected;

    // Each tool once: lathe words TTOO become tool TT when no M6 changes tools.
    struct Merged
    {
        NcToolCalls calls;
        QString sameLine, preceding;
        int writtenNumber = -1;
    };
    QHash<QByteArray, Merged> merged;
    const auto take = [&](const Tool& tool) {
        Word word = tool.word;
        const int written = word.number;
        // Without M6 a four-digit word is read as tool and offset, so T1234 gives tool 12. With M6
        // the number stays, and the flag is cleared so that it merges with the same number written
        // with fewer digits.
        if (word.fourDigits) {
            if (!changesByM6) word.number /= 100;
            word.fourDigits = false;
        }
        Merged& m = merged[keyOf(word)];
        if (m.calls.calls == 0) {
            // A tool called by name gets number -1.
            m.calls.number = word.key.isEmpty() ? word.number : -1;
            m.calls.name = word.name;
            // The number as written is kept for the table comment lookup. T0101 reads as 101, is
            // looked up as 101 and then as tool 1.
            m.writtenNumber = written;
        }
        m.calls.calls += tool.calls;
        m.calls.lines += tool.lines;
        if (m.sameLine.isEmpty()) m.sameLine = tool.sameLineComment;
        if (m.preceding.isEmpty()) m.preceding = tool.precedingComment;
    };
    for (const Tool& tool : std::as_const(m_direct))
        take(tool);
    for (const Tool& tool : words)
        take(tool);

    m_result.clear();
    for (Merged& m : merged) {
        NcToolCalls& c = m.calls;
        // Lines gathered from several merged tools are sorted, made unique and capped again.
        std::sort(c.lines.begin(), c.lines.end());
        c.lines.erase(std::unique(c.lines.begin(), c.lines.end()), c.lines.end());
        if (c.lines.size() > NcToolCalls::MaxLines) c.lines.resize(NcToolCalls::MaxLines);
        // Comment priority: the call's own line, then the tool table comment by written number and
        // then by tool number, then the comment line directly above.
        c.comment = m.sameLine;
        if (c.comment.isEmpty() && c.number >= 0)
            c.comment = m_tableComments.value(m.writtenNumber, m_tableComments.value(c.number));
        if (c.comment.isEmpty()) c.comment = m.preceding;
        m_result.append(c);
    }
    // Fixes the order that QHash iteration leaves open: numbered tools ascending, then named tools
    // by name ignoring case.
    std::sort(m_result.begin(), m_result.end(), [](const NcToolCalls& a, const NcToolCalls& b) {
        if ((a.number < 0) != (b.number < 0)) return a.number >= 0;
        if (a.number >= 0) return a.number < b.number;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
}

NcReader::FileResult NcReader::readFile(const QString& path,
                                        const std::function<bool(qint64, qint64)>& progress)
{
    FileResult result;
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    // Checked before opening so that a missing file and a folder get their own messages.
    if (!info.exists()) {
        result.error = QStringLiteral("The NC program %1 was not found.").arg(shown);
        return result;
    }
    if (info.isDir()) {
        result.error = QStringLiteral("%1 is a folder, not an NC program.").arg(shown);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("The NC program %1 could not be read: %2")
                           .arg(shown, file.errorString());
        return result;
    }
    const qint64 total = file.size();
    NcReader reader;
    // One heap buffer is reused for every block.
    std::unique_ptr<char[]> block(new char[BlockSize]);
    QByteArray partial; // a line that goes on in the next block
    bool cutShort = false;
    bool matters = false; // the line read so far holds a significant byte
    for (;;) {
        const qint64 n = file.read(block.get(), BlockSize);
        if (n < 0) {
            result.error = QStringLiteral("The NC program %1 could not be read: %2")
                               .arg(shown, file.errorString());
            return result;
        }
        if (n == 0) break;
        // A NUL byte in any block rejects the file as binary. Lines from earlier blocks have
        // already been fed to the reader by then, but no result is returned.
        if (std::memchr(block.get(), 0, size_t(n))) {
            result.error =
                QStringLiteral("%1 is not an NC program: it holds binary data.").arg(shown);
            return result;
        }
        result.bytes += n;
        const char* data = block.get();
        qsizetype from = 0;
        // Bytes are only classified here. `matters` carries over to the next block when a line is
        // split between blocks.
        for (qsizetype i = 0; i < n; ++i) {
            const ByteKind kind = byteKind[static_cast<unsigned char>(data[i])];
            if (kind == Plain) continue;
            if (kind == Significant) {
                matters = true;
                continue;
            }
            // The end of a line.
            if (partial.isEmpty() && !cutShort) {
                if (matters)
                    reader.addSignificantLine(QByteArrayView(data + from, i - from));
                else
                    ++reader.m_line;
            } else {
                // A line begun in an earlier block is completed up to LongestLine bytes in total;
                // bytes beyond that are dropped.
                const qsizetype room = LongestLine - partial.size();
                if (room > 0) partial.append(data + from, std::min(room, i - from));
                if (matters)
                    reader.addSignificantLine(partial);
                else
                    ++reader.m_line;
                partial.clear();
                cutShort = false;
            }
            matters = false;
            from = i + 1;
        }
        // The tail without a line end is saved for the next block, up to the cap; cutShort records
        // that bytes were dropped.
        if (from < n) {
            // A line that goes on in the next block.
            const qsizetype room = LongestLine - partial.size();
            if (room > 0) partial.append(data + from, std::min(room, qsizetype(n - from)));
            cutShort = cutShort || room < n - from;
        }
        // A progress callback returning false stops the read; the result is marked cancelled and
        // holds no tools.
        if (progress && !progress(result.bytes, total)) {
            result.cancelled = true;
            return result;
        }
    }
    // A last line without a final LF is counted; an empty tail adds no line.
    if (!partial.isEmpty() || matters) {
        if (matters)
            reader.addSignificantLine(partial);
        else
            ++reader.m_line;
    }
    // finish() runs only after the last line has been fed, so pending words and comments are
    // complete.
    reader.finish();
    result.lines = reader.lineCount();
    result.tools = reader.tools();
    return result;
}

} // namespace corvane::exchange

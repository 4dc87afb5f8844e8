#pragma once

#include <QString>

class QTextStream;

namespace corvane::dbtool {

// The progress of a long command, written to the command's error stream. On a terminal one line
// is drawn again in place ("corvane-db: copying 42%"); anywhere else (a pipe, a log file, a
// text in memory) a whole line is written at every tenth of the work, so that a log holds a few
// lines instead of one endless one.
class ProgressLine
{
public:
    // `text` goes before the percentage: "corvane-db: copying".
    ProgressLine(QTextStream& stream, const QString& text);
    ~ProgressLine(); // ends a line drawn in place
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // `detail` follows the percentage in parentheses: the table being read, for instance.
    void show(int percent, const QString& detail = QString());
    // Ends a line drawn in place, so that what follows starts on a line of its own.
    void finish();

    // Whether a stream writes to a terminal.
    static bool isTerminal(const QTextStream& stream);

private:
    QTextStream& m_stream;
    QString m_text;
    bool m_terminal;
    int m_shown = -1;    // the last percentage written
    bool m_open = false; // a line drawn in place is not ended yet
    qsizetype m_drawn = 0; // the length of the line drawn in place
    QString m_detail;
};

} // namespace corvane::dbtool

#include "dbtool/ProgressLine.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <unistd.h>

namespace corvane::dbtool {

namespace {

constexpr int LoggedStep = 10; // percent between two lines off a terminal

} // namespace

ProgressLine::ProgressLine(QTextStream& stream, const QString& text)
    : m_stream(stream), m_text(text), m_terminal(isTerminal(stream))
{
}

ProgressLine::~ProgressLine()
{
    finish();
}

bool ProgressLine::isTerminal(const QTextStream& stream)
{
    const auto* file = qobject_cast<const QFile*>(stream.device());
    return file && file->handle() >= 0 && ::isatty(file->handle());
}

void ProgressLine::show(int percent, const QString& detail)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == m_shown && (!m_terminal || detail == m_detail)) return;
    m_detail = detail;
    QString line = m_text + QLatin1Char(' ') + QString::number(percent) + QLatin1Char('%');
    if (!detail.isEmpty()) line += QStringLiteral(" (%1)").arg(detail);
    if (m_terminal) {
        // A shorter line wipes out the end of the longer one before it.
        const qsizetype length = line.size();
        if (m_open && length < m_drawn) line += QString(m_drawn - length, QLatin1Char(' '));
        m_drawn = length;
        m_stream << '\r' << line << Qt::flush;
        m_open = true;
    } else {
        // The first figure, then every tenth, and the end.
        if (m_shown >= 0 && percent < 100 && percent / LoggedStep == m_shown / LoggedStep) return;
        m_stream << line << '\n' << Qt::flush;
    }
    m_shown = percent;
}

void ProgressLine::finish()
{
    if (!m_open) return;
    m_stream << '\n' << Qt::flush;
    m_open = false;
    m_drawn = 0;
}

} // namespace corvane::dbtool

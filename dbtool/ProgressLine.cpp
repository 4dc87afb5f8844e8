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

void ProgressLine::show(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (percent == m_shown) return;
    if (m_terminal) {
        m_stream << '\r' << m_text << ' ' << percent << '%' << Qt::flush;
        m_open = true;
    } else {
        // The first figure, then every tenth, and the end.
        if (m_shown >= 0 && percent < 100 && percent / LoggedStep == m_shown / LoggedStep) return;
        m_stream << m_text << ' ' << percent << "%\n" << Qt::flush;
    }
    m_shown = percent;
}

void ProgressLine::finish()
{
    if (!m_open) return;
    m_stream << '\n' << Qt::flush;
    m_open = false;
}

} // namespace corvane::dbtool

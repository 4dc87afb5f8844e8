#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace corvane::test {

// The text of a PDF file as poppler's pdftotext reads it (layout kept); empty when the tool is
// missing (see hasPdfText) or the file cannot be read.
inline bool hasPdfText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

inline QString pdfText(const QString& pdf, bool layout = true)
{
    QProcess process;
    QStringList args;
    if (layout) args << QStringLiteral("-layout");
    args << pdf << QStringLiteral("-");
    process.start(QStringLiteral("pdftotext"), args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Pages of a PDF file, counted by the form feeds pdftotext puts after each page.
inline int pdfPages(const QString& text)
{
    return int(text.count(QLatin1Char('\f')));
}

} // namespace corvane::test

#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QTextStream;

namespace corvane::dbtool {

// A mistake on the command line: the command prints it with a pointer to --help and ends with
// exit status 2.
struct Usage
{
    QString message;
};

// The arguments of one command: positional ones and "--name value" (or --name=value) options.
struct Arguments
{
    QStringList positional;
    QHash<QString, QString> options;

    QString option(const char* name) const { return options.value(QLatin1String(name)); }
    bool has(const char* name) const { return options.contains(QLatin1String(name)); }
};

// Splits `args` of `command`; `known` lists the options it takes. Throws Usage for an unknown
// option or one without its value.
Arguments parseArguments(const QString& command, const QStringList& args, const QStringList& known);

// Prints a Usage message as every command does; returns the exit status 2.
int printUsage(QTextStream& err, const QString& message);

} // namespace corvane::dbtool

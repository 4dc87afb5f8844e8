#include "dbtool/Arguments.h"

#include <QTextStream>

namespace corvane::dbtool {

Arguments parseArguments(const QString& command, const QStringList& args, const QStringList& known)
{
    Arguments parsed;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            parsed.positional.append(arg);
            continue;
        }
        QString name = arg, value;
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq > 0) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            throw Usage{QStringLiteral("%1 needs a value").arg(arg)};
        }
        if (!known.contains(name))
            throw Usage{QStringLiteral("unknown option %1 for %2").arg(name, command)};
        parsed.options.insert(name, value);
    }
    return parsed;
}

int printUsage(QTextStream& err, const QString& message)
{
    err << "corvane-db: " << message << "\nTry 'corvane-db --help'.\n";
    return 2;
}

} // namespace corvane::dbtool

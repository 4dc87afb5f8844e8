#include "data/DataError.h"
#include "data/FileNames.h"
#include "dbtool/DbConnection.h"
#include "dbtool/DbTool.h"
#include "dbtool/MdbImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

namespace corvane::dbtool {

namespace {

const char usageText[] =
    "Usage: corvane-db COMMAND ...\n"
    "\n"
    "Makes, fills and checks the Corvane database files.\n"
    "\n"
    "Commands:\n"
    "  create DIR        make corvane2000.mdb, settings.mdb and ToolLibrary.mdb in DIR\n"
    "                    (the folder is made when missing; existing files are never touched):\n"
    "                    no tool lists, the grid layouts, sample pick lists, an empty library\n"
    "  demo DIR [--lists N] [--tools M] [--seed S]\n"
    "                    fill the databases in DIR (made first when missing) with a demo\n"
    "                    machine shop: N tool lists (default 40) with 5 to 30 tools each, or\n"
    "                    M tools in all, and a tool library of about 150 tools; the same seed\n"
    "                    gives the same shop. A tool-list database that holds rows already,\n"
    "                    and a file that is no complete Corvane database, are refused.\n"
    "  check FILE...     report the tables, fields and indexes missing from or wrong in each\n"
        "                    file, checked against the database it is named after; a save that\n"
    "                    a crash left unfinished is rolled back first when the file may be\n"
    "                    written\n"
    "  import-mdb [--force] SOURCE DIR\n"
    "                    convert the tables of a Microsoft Access file (Jet 3, Jet 4 or ACE)\n"
    "                    that Corvane knows: Programs, Tool8, FixtureRpt and ToolRpt into\n"
    "                    corvane2000.mdb, grid1, grid2 and picklist into settings.mdb, tools\n"
    "                    into ToolLibrary.mdb in DIR (made when missing), whichever it holds;\n"
    "                    an existing file is replaced only with --force\n"
    "  import-mdb --all [--force] SOURCE FILE\n"
    "                    convert every table of any Access file, with its columns, rows and\n"
    "                    indexes, into one SQLite file\n"
    "  report DIR --part PART [--operation OP] [--template FILE] --pdf OUT.pdf\n"
    "                    render the setup sheet of a tool list in DIR's corvane2000.mdb to a\n"
    "                    PDF file, with Corvane.qr2 beside this program unless FILE is given\n"
    "                    (FILE may also use DAOTable2 and DAOTable3, the report tables of the\n"
    "                    last requirements report, as requirement.qr2 does)\n"
    "  --help            show this text\n"
    "\n"
    "Exit status: 0 done, 1 problems found or a failure, 2 wrong usage.\n";

struct UsageError
{
    QString message;
};

qint64 number(const QString& option, const QString& text, qint64 min, qint64 max)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        throw UsageError{QStringLiteral("%1 needs a whole number from %2 to %3, not \"%4\"")
                             .arg(option)
                             .arg(min)
                             .arg(max)
                             .arg(text)};
    return value;
}

qint64 countRows(const QString& path, const QString& table)
{
    DbConnection db(path, DbConnection::Mode::ReadOnly);
    return db.value(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table))).toLongLong();
}

int create(const QStringList& args, QTextStream& out)
{
    if (args.size() != 1) throw UsageError{QStringLiteral("create needs one folder")};
    createDatabases(args[0]);
    out << "corvane-db: made " << schema::toolListDatabase().fileName << ", "
        << schema::settingsDatabase().fileName << " and " << schema::libraryDatabase().fileName
        << " in " << QDir::toNativeSeparators(args[0]) << '\n';
    return 0;
}

int demo(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString dir;
    DemoOptions options;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        QString value;
        const bool isOption = arg.startsWith(QLatin1String("--"));
        if (isOption) {
            const int eq = arg.indexOf(QLatin1Char('='));
            if (eq > 0) {
                value = arg.mid(eq + 1);
                arg = arg.left(eq);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                throw UsageError{QStringLiteral("%1 needs a value").arg(arg)};
            }
        }
        if (arg == QLatin1String("--lists"))
            options.lists = int(number(arg, value, 0, 100000000));
        else if (arg == QLatin1String("--tools"))
            options.tools = number(arg, value, 0, Q_INT64_C(10000000000));
        else if (arg == QLatin1String("--seed"))
            options.seed = quint32(number(arg, value, 0, 4294967295LL));
        else if (isOption)
            throw UsageError{QStringLiteral("unknown option %1 for demo").arg(arg)};
        else if (dir.isEmpty())
            dir = arg;
        else
            throw UsageError{QStringLiteral("demo takes one folder")};
    }
    if (dir.isEmpty()) throw UsageError{QStringLiteral("demo needs a folder")};

    QElapsedTimer timer;
    timer.start();
    int shown = -1;
    try {
        fillDemo(dir, options, [&](int percent) {
            if (percent == shown) return;
            shown = percent;
            err << "\rcorvane-db: writing the demo shop " << percent << "%" << Qt::flush;
        });
    } catch (...) {
        if (shown >= 0) err << '\n';
        throw;
    }
    err << '\n' << Qt::flush;
    const double seconds = double(timer.elapsed()) / 1000.0;

    const QString lists = resolveFileName(dir, schema::toolListDatabase().fileName);
    const QString library = resolveFileName(dir, schema::libraryDatabase().fileName);
    out << "corvane-db: " << QDir::toNativeSeparators(dir) << ": "
        << countRows(lists, QStringLiteral("Programs")) << " tool lists, "
        << countRows(lists, QStringLiteral("Tool8")) << " tools, "
        << countRows(library, QStringLiteral("tools")) << " library tools ("
        << QString::number(seconds, 'f', 1) << " s)\n";
    return 0;
}

int check(const QStringList& args, QTextStream& out)
{
    if (args.isEmpty()) throw UsageError{QStringLiteral("check needs a file")};
    int status = 0;
    for (const QString& file : args) {
        const QString name = QDir::toNativeSeparators(file);
        QStringList notes;
        const schema::DatabaseDef* judged = nullptr;
        const QStringList problems = checkDatabase(file, &notes, &judged);
        if (judged) {
            const QString what =
                judged == &schema::toolListDatabase()   ? QStringLiteral("tool-list database")
                : judged == &schema::settingsDatabase() ? QStringLiteral("settings database")
                                                        : QStringLiteral("tool library");
            out << name << ": taken for the " << what << " (" << judged->fileName
                << ") by its tables\n";
        }
        for (const QString& note : std::as_const(notes))
            out << name << ": " << note << '\n';
        if (problems.isEmpty()) out << name << ": no problems found\n";
        for (const QString& problem : problems)
            out << name << ": " << problem << '\n';
        if (!problems.isEmpty()) status = 1;
    }
    return status;
}

} // namespace

int runCommandLine(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const QString command = arguments.value(0);
    const QStringList rest = arguments.mid(1);
    try {
        if (command == QLatin1String("--help") || command == QLatin1String("-h") ||
            command == QLatin1String("help")) {
            out << usageText;
            return 0;
        }
        if (command.isEmpty()) throw UsageError{QStringLiteral("no command given")};
        if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) {
            out << usageText;
            return 0;
        }
        if (command == QLatin1String("create")) return create(rest, out);
        if (command == QLatin1String("demo")) return demo(rest, out, err);
        if (command == QLatin1String("check")) return check(rest, out);
        if (command == QLatin1String("report")) return reportCommand(rest, out, err);
        if (command == QLatin1String("import-mdb")) return mdb::runImportCommand(rest, out, err);
        throw UsageError{QStringLiteral("unknown command \"%1\"").arg(command)};
    } catch (const UsageError& e) {
        err << "corvane-db: " << e.message << "\nTry 'corvane-db --help'.\n";
        return 2;
    } catch (const DataError& e) {
        err << "corvane-db: " << e.message() << '\n';
        return 1;
    } catch (const std::exception& e) {
        err << "corvane-db: " << e.what() << '\n';
        return 1;
    }
}

} // namespace corvane::dbtool

#include "data/DataError.h"
#include "data/FileNames.h"
#include "data/ServerAddress.h"
#include "dbtool/DbConnection.h"
#include "dbtool/DbTool.h"
#include "dbtool/MdbImport.h"
#include "dbtool/ProgressLine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <optional>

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
    "  create SERVER --files DIR\n"
    "                    make the tool-list tables in the (existing, empty) server database\n"
    "                    named by the connection string SERVER, and settings.mdb and\n"
    "                    ToolLibrary.mdb in DIR, which every station's program folder uses\n"
    "  demo SERVER --files DIR [--lists N] [--tools M] [--seed S]\n"
    "                    the demo shop with its tool lists on the server (which must hold none)\n"
    "                    and settings.mdb, ToolLibrary.mdb and the pictures in DIR (files there\n"
    "                    already are kept)\n"
    "  copy FROM TO      copy a whole tool-list database between a file and a server, in\n"
    "                    either direction: every tool list and tool with its counter. A file\n"
    "                    is made new (never overwritten); a server database must hold no tool\n"
    "                    lists, and is written in one transaction, so a failed copy leaves\n"
    "                    nothing behind\n"
    "  check FILE...     report the tables, fields and indexes missing from or wrong in each\n"
        "                    file, checked against the database it is named after; a save that\n"
    "                    a crash left unfinished is rolled back first when the file may be\n"
    "                    written\n"
    "  import-mdb [--force] [--verbose] SOURCE DIR\n"
    "                    convert the tables of a Microsoft Access file (Jet 3, Jet 4 or ACE)\n"
    "                    that Corvane knows: Programs, Tool8, FixtureRpt and ToolRpt into\n"
    "                    corvane2000.mdb, grid1, grid2 and picklist into settings.mdb, tools\n"
    "                    into ToolLibrary.mdb in DIR (made when missing), whichever it holds;\n"
    "                    an existing file is replaced only with --force. A damaged file stops\n"
    "                    the import and nothing is written; --verbose shows what the Access\n"
    "                    reader (libmdb) printed\n"
    "  import-mdb --all [--force] [--verbose] SOURCE FILE\n"
    "                    convert every table of any Access file, with its columns, rows and\n"
    "                    indexes, into one SQLite file\n"
    "  report DIR --part PART [--operation OP] [--template FILE] --pdf OUT.pdf\n"
    "                    render the setup sheet of a tool list in DIR's corvane2000.mdb to a\n"
    "                    PDF file, with Corvane.qr2 beside this program unless FILE is given\n"
    "                    (FILE may also use DAOTable2 and DAOTable3, the report tables of the\n"
    "                    last requirements report, as requirement.qr2 does)\n"
    "  nc-check DIR --part PART [--operation OP] [--nc FILE]\n"
    "                    check the tool calls of a tool list's NC program (P_FILE_NAME in\n"
    "                    P_DIRECTORY, else in NCPath of corvane.ini, else in DIR; or FILE)\n"
    "                    against the list: one line per tool number with its state and the\n"
    "                    lines of its calls. Exit status 0 matched, 1 mismatched, 2 not checked\n"
    "  export DIR --part PART [--operation OP] (--csv OUT | --tool-table OUT)\n"
    "                    write a tool list as CSV (the grid layouts' columns and titles) or as\n"
    "                    a LinuxCNC tool table (tool.tbl)\n"
    "  export-library DIR --csv OUT\n"
    "                    write DIR's tool library as CSV\n"
    "  import-csv DIR FILE\n"
    "                    add the rows of a CSV file (comma, semicolon or tab; UTF-8 or\n"
    "                    Windows-1252) to DIR's tool library, its columns matched to fields by\n"
    "                    their headers; a row that does not convert stops it, nothing written\n"
    "  --help            show this text\n"
    "\n"
    "SERVER is a PostgreSQL connection string: postgresql://user@host:5432/dbname or\n"
    "\"host=... dbname=... user=...\". It may not hold a password: give that in ~/.pgpass or a\n"
    "pg_service.conf service. check takes a SERVER as well as a FILE, and report, nc-check\n"
    "and export a SERVER as well as a DIR.\n"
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

// Takes "--files DIR" (or --files=DIR) out of the arguments.
QString takeFilesOption(QStringList& args)
{
    QString dir;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--files")) {
            if (i + 1 >= args.size()) throw UsageError{QStringLiteral("--files needs a folder")};
            dir = args[i + 1];
            args.remove(i, 2);
            break;
        }
        if (args[i].startsWith(QLatin1String("--files="))) {
            dir = args[i].mid(8);
            args.remove(i);
            break;
        }
    }
    return dir;
}

int createOnServer(const QString& server, const QString& files, QTextStream& out)
{
    if (files.isEmpty())
        throw UsageError{QStringLiteral("create with a server needs --files DIR for "
                                        "settings.mdb and ToolLibrary.mdb")};
    if (!QDir().mkpath(files))
        throw DataError(QStringLiteral("%1: cannot create the folder")
                            .arg(QDir::toNativeSeparators(files)));
    for (const schema::DatabaseDef* def :
         {&schema::settingsDatabase(), &schema::libraryDatabase()}) {
        const QString existing = resolveFileName(files, def->fileName);
        if (QFileInfo::exists(existing))
            throw DataError(QStringLiteral("%1 exists already; corvane-db never overwrites a file")
                                .arg(QDir::toNativeSeparators(existing)));
    }
    createServerDatabase(server);
    createDatabaseWithContent(QDir(files).filePath(schema::settingsDatabase().fileName),
                              schema::settingsDatabase());
    createDatabase(QDir(files).filePath(schema::libraryDatabase().fileName),
                   schema::libraryDatabase());
    out << "corvane-db: made the tool-list tables on the server and "
        << schema::settingsDatabase().fileName << " and " << schema::libraryDatabase().fileName
        << " in " << QDir::toNativeSeparators(files) << '\n';
    return 0;
}

int create(QStringList args, QTextStream& out)
{
    const QString files = takeFilesOption(args);
    if (args.size() == 1 && isServerAddress(args[0])) return createOnServer(args[0], files, out);
    if (!files.isEmpty())
        throw UsageError{QStringLiteral("--files is for a tool-list database on a server")};
    if (args.size() != 1) throw UsageError{QStringLiteral("create needs one folder")};
    createDatabases(args[0]);
    out << "corvane-db: made " << schema::toolListDatabase().fileName << ", "
        << schema::settingsDatabase().fileName << " and " << schema::libraryDatabase().fileName
        << " in " << QDir::toNativeSeparators(args[0]) << '\n';
    return 0;
}

int demo(QStringList args, QTextStream& out, QTextStream& err)
{
    const QString files = takeFilesOption(args);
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
    const bool server = isServerAddress(dir);
    if (server && files.isEmpty())
        throw UsageError{QStringLiteral("demo with a server needs --files DIR for settings.mdb, "
                                        "ToolLibrary.mdb and the pictures")};
    if (!server && !files.isEmpty())
        throw UsageError{QStringLiteral("--files is for a tool-list database on a server")};
    // On a server, the shop is made in a folder of its own and its tool lists copied over.
    std::optional<QTemporaryDir> scratch;
    const QString serverAddress = dir;
    if (server) {
        scratch.emplace();
        if (!scratch->isValid())
            throw DataError(QStringLiteral("cannot make a temporary folder for the demo shop"));
        dir = scratch->path();
    }

    QElapsedTimer timer;
    timer.start();
    {
        ProgressLine progress(err, QStringLiteral("corvane-db: writing the demo shop"));
        fillDemo(dir, options, [&](int percent) { progress.show(percent); });
    }
    if (server) {
        ProgressLine progress(err,
                              QStringLiteral("corvane-db: copying the tool lists to the server"));
        copyToolLists(QDir(dir).filePath(schema::toolListDatabase().fileName), serverAddress,
                      [&](int percent) { progress.show(percent); });
        progress.finish();
        if (!QDir().mkpath(files))
            throw DataError(QStringLiteral("%1: cannot create the folder")
                                .arg(QDir::toNativeSeparators(files)));
        const QDir from(dir);
        for (const QString& name : from.entryList(QDir::Files)) {
            if (name.compare(schema::toolListDatabase().fileName, Qt::CaseInsensitive) == 0)
                continue;
            const QString target = resolveFileName(files, name);
            if (!QFileInfo::exists(target))
                QFile::copy(from.filePath(name), QDir(files).filePath(name));
        }
    }
    const double seconds = double(timer.elapsed()) / 1000.0;
    if (server) {
        const QString library = resolveFileName(files, schema::libraryDatabase().fileName);
        out << "corvane-db: the server has the demo tool lists; "
            << QDir::toNativeSeparators(files) << ": "
            << countRows(library, QStringLiteral("tools")) << " library tools ("
            << QString::number(seconds, 'f', 1) << " s)\n";
        return 0;
    }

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
        if (isServerAddress(file)) {
            const QStringList problems = checkServerDatabase(file);
            // Named as user@host/database, never with what else the string holds.
            QString name = QStringLiteral("server");
            try {
                name = ServerAddress(file).display();
            } catch (const DataError&) {
            }
            if (problems.isEmpty()) out << name << ": no problems found\n";
            for (const QString& problem : problems)
                out << name << ": " << problem << '\n';
            if (!problems.isEmpty()) status = 1;
            continue;
        }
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

int copy(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() != 2) throw UsageError{QStringLiteral("copy needs FROM and TO")};
    QElapsedTimer timer;
    timer.start();
    QList<CopiedTable> counts;
    try {
        ProgressLine progress(err, QStringLiteral("corvane-db: copying"));
        counts = copyToolLists(args[0], args[1], [&](int percent) { progress.show(percent); });
    } catch (...) {
        err << "corvane-db: nothing was written to the target\n";
        throw;
    }
    for (const CopiedTable& t : std::as_const(counts))
        out << "corvane-db: " << t.table << ": " << t.written << " of " << t.rows << " rows\n";
    out << "corvane-db: copied in " << QString::number(double(timer.elapsed()) / 1000.0, 'f', 1)
        << " s\n";
    return 0;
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
        if (command == QLatin1String("copy")) return copy(rest, out, err);
        if (command == QLatin1String("report")) return reportCommand(rest, out, err);
        if (command == QLatin1String("nc-check")) return ncCheckCommand(rest, out, err);
        if (command == QLatin1String("export")) return exportCommand(rest, out, err);
        if (command == QLatin1String("export-library"))
            return exportLibraryCommand(rest, out, err);
        if (command == QLatin1String("import-csv")) return importCsvCommand(rest, out, err);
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

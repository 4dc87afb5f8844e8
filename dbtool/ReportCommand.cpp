#include "data/DataError.h"
#include "data/FileNames.h"
#include "data/ShopData.h"
#include "data/TableView.h"
#include "dbtool/DbTool.h"
#include "reports/ReportRenderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

namespace corvane::dbtool {

namespace {

struct Options
{
    QString dir, part, operation, templateFile, pdf;
    bool operationGiven = false;
};

QString usageProblem(const QStringList& args, Options& o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            if (!o.dir.isEmpty()) return QStringLiteral("report takes one folder");
            o.dir = arg;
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
            return QStringLiteral("%1 needs a value").arg(arg);
        }
        if (name == QLatin1String("--part"))
            o.part = value;
        else if (name == QLatin1String("--operation"))
            o.operation = value, o.operationGiven = true;
        else if (name == QLatin1String("--template"))
            o.templateFile = value;
        else if (name == QLatin1String("--pdf"))
            o.pdf = value;
        else
            return QStringLiteral("unknown option %1 for report").arg(name);
    }
    if (o.dir.isEmpty()) return QStringLiteral("report needs a folder");
    if (o.part.isEmpty()) return QStringLiteral("report needs --part");
    if (o.pdf.isEmpty()) return QStringLiteral("report needs --pdf");
    return {};
}

} // namespace

QString shopToolListDatabase(const QString& shop)
{
    if (isServerAddress(shop)) return shop.trimmed();
    const QString database = resolveFileName(shop, schema::toolListDatabase().fileName);
    if (!QFileInfo(database).isFile())
        throw DataError(QStringLiteral("%1 not found").arg(QDir::toNativeSeparators(database)));
    return database;
}

bool findToolList(ShopData& dm, const QString& part, const QString& operation, bool operationGiven)
{
    Dataset& lists = dm.Table1;
    if (!lists.findNearest({part})) return false;
    while (!lists.eof()) {
        const QString found = lists.fieldByName(QStringLiteral("P_PART_NUMBER")).asString();
        if (found.compare(part, Qt::CaseInsensitive) != 0) return false;
        const QString op = lists.fieldByName(QStringLiteral("P_OPERATION")).asString();
        if (!operationGiven || op.trimmed().compare(operation.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
        lists.next();
    }
    return false;
}

QString toolListNotFound(const QString& part, const QString& operation, bool operationGiven,
                         const QString& database)
{
    QString text = QStringLiteral("no tool list with part number \"%1\"").arg(part);
    if (operationGiven) text += QStringLiteral(" and operation \"%1\"").arg(operation);
    const QString where = isServerAddress(database) ? QStringLiteral("the server database")
                                                    : QDir::toNativeSeparators(database);
    return text + QStringLiteral(" in ") + where;
}

int reportCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    Options o;
    const QString problem = usageProblem(args, o);
    if (!problem.isEmpty()) {
        err << "corvane-db: " << problem << "\nTry 'corvane-db --help'.\n";
        return 2;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        err << "corvane-db: report needs the graphics library of the program (fonts)\n";
        return 1;
    }
    QString database;
    try {
        database = shopToolListDatabase(o.dir);
    } catch (const DataError& e) {
        err << "corvane-db: " << e.message() << '\n';
        return 1;
    }
    const QString templateFile =
        o.templateFile.isEmpty() ? findProgramFile(programFolder(), QStringLiteral("Corvane.qr2"))
                                 : o.templateFile;
    const report::LoadResult loaded = report::loadTemplateFile(templateFile);
    if (!loaded.ok) {
        err << "corvane-db: " << loaded.error << '\n';
        return 1;
    }

    ShopData dm(database, nullptr);
    if (!findToolList(dm, o.part, o.operation, o.operationGiven)) {
        err << "corvane-db: " << toolListNotFound(o.part, o.operation, o.operationGiven, database)
            << '\n';
        return 1;
    }
    // The requirements window's report tables too, as the last requirements report left them.
    TableView fixtures(&dm.DAODatabase1, QStringLiteral("DAOTable2"));
    fixtures.setTableName(QStringLiteral("FixtureRpt"));
    fixtures.open();
    TableView tools(&dm.DAODatabase1, QStringLiteral("DAOTable3"));
    tools.setTableName(QStringLiteral("ToolRpt"));
    tools.open();
    report::Renderer renderer(loaded.report, {{QStringLiteral("Table1"), &dm.Table1},
                                              {QStringLiteral("Table2"), &dm.Table2},
                                              {QStringLiteral("DAOTable2"), &fixtures},
                                              {QStringLiteral("DAOTable3"), &tools}});
    renderer.templateFolder = QFileInfo(templateFile).absolutePath() + QLatin1Char('/');
    renderer.templateName = QDir::toNativeSeparators(templateFile);
    // Pictures are looked up where the program would: its PicturePath, else the shop's folder.
    renderer.picturePath = QDir(o.dir).absolutePath() + QLatin1Char('/');
    QString error;
    if (!renderer.prepare(&error) || !renderer.renderPdf(o.pdf, &error)) {
        err << "corvane-db: " << error << '\n';
        return 1;
    }
    out << "corvane-db: " << renderer.rowCount() << " rows on " << renderer.pageCount()
        << (renderer.pageCount() == 1 ? " page" : " pages") << " written to "
        << QDir::toNativeSeparators(o.pdf) << '\n';
    return 0;
}

} // namespace corvane::dbtool

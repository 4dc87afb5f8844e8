// corvane-bench [--lists N] [--tools M] [--cache DIR]
//
// Prints one line per figure: `NAME ours=<ms> raw=<ms> ratio=<x>`, each the median of several
// runs, "ours" through Corvane's own code and "raw" through the SQLite C API doing the same reads
// and writes; then `memory empty=<MB> shop=<MB>`, the resident memory with the data module open
// on an empty database and on the shop.
#include "data/CorvaneDataModule1.h"
#include "data/DataError.h"
#include "dbtool/DbTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

using namespace corvane;

namespace {

double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char* name, double ours, double raw)
{
    std::printf("%s ours=%.3f raw=%.3f ratio=%.2f\n", name, ours, raw, raw > 0 ? ours / raw : 0.0);
    std::fflush(stdout);
}

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Raw SQL: the SQLite C API, statements prepared once per figure.
class Raw
{
public:
    explicit Raw(const QString& file)
    {
        sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        exec("PRAGMA synchronous=FULL");
    }
    ~Raw() { sqlite3_close(m_db); }
    void exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        return s;
    }
    // Steps through every row, reading every column as the grid would.
    static int drain(sqlite3_stmt* s)
    {
        int rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                sqlite3_column_text(s, c);
            ++rows;
        }
        sqlite3_reset(s);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

// Reads what a grid shows of the current tool list: every tool row, every field.
int readTools(TDataModule1& dm)
{
    Dataset& t = dm.Table2;
    const int n = t.recordCount();
    for (int r = 0; r < n; ++r)
        for (int f = 0; f < t.fieldCount(); ++f)
            t.displayValue(r, f);
    return n;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int lists = 100000;
    qint64 tools = 2000000;
    QString cache = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                        .filePath(QStringLiteral("corvane-bench"));
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--lists"))
            lists = args[++i].toInt();
        else if (args[i] == QLatin1String("--tools"))
            tools = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--cache"))
            cache = args[++i];
    }

    try {
        const QString emptyDir = QDir(cache).filePath(QStringLiteral("empty"));
        const QString shopDir =
            QDir(cache).filePath(QStringLiteral("shop-%1-%2").arg(lists).arg(tools));
        if (!QFile::exists(QDir(emptyDir).filePath(QStringLiteral("corvane2000.mdb"))))
            dbtool::createDatabases(emptyDir);
        if (!QFile::exists(QDir(shopDir).filePath(QStringLiteral(".complete")))) {
            QDir(shopDir).removeRecursively();
            std::fprintf(stderr, "building the shop in %s ...\n", qPrintable(shopDir));
            dbtool::DemoOptions options;
            options.lists = lists;
            options.tools = tools;
            dbtool::fillDemo(shopDir, options);
            QFile done(QDir(shopDir).filePath(QStringLiteral(".complete")));
            done.open(QIODevice::WriteOnly);
        }
        const QString emptyFile = QDir(emptyDir).filePath(QStringLiteral("corvane2000.mdb"));
        const QString shopFile = QDir(shopDir).filePath(QStringLiteral("corvane2000.mdb"));

        // Memory first, before the timing runs grow the heap.
        double memEmpty = 0, memShop = 0;
        {
            TDataModule1 dm(emptyFile, nullptr);
            memEmpty = residentMb();
        }
        {
            TDataModule1 dm(shopFile, nullptr);
            for (int i = 0; i < 200; ++i) {
                dm.Table1.setRecNo((i * 7919) % dm.Table1.recordCount());
                readTools(dm);
            }
            memShop = residentMb();
        }

        Raw raw(shopFile);

        // Opening Table1 and Table2.
        const double openOurs = medianMs(5, [&] { TDataModule1 dm(shopFile, nullptr); });
        sqlite3_stmt* keys = raw.prepare(
            "SELECT P_ID FROM Programs ORDER BY P_PART_NUMBER, P_ID");
        sqlite3_stmt* toolsOf = raw.prepare("SELECT * FROM Tool8 WHERE S_ID = ? ORDER BY S_ID, "
                                           "S_NUMBER, S_COUNTER");
        const double openRaw = medianMs(5, [&] {
            std::vector<qint64> ids;
            while (sqlite3_step(keys) == SQLITE_ROW)
                ids.push_back(sqlite3_column_int64(keys, 0));
            sqlite3_reset(keys);
            sqlite3_bind_int64(toolsOf, 1, ids.front());
            Raw::drain(toolsOf);
        });
        report("open", openOurs, openRaw);

        TDataModule1 dm(shopFile, nullptr);
        const int count = dm.Table1.recordCount();
        QRandomGenerator rng(42);

        // Moving to another tool list and reading its tools.
        std::vector<int> positions;
        for (int i = 0; i < 101; ++i)
            positions.push_back(int(rng.bounded(count)));
        std::vector<qint64> ids;
        for (int p : positions) {
            dm.Table1.setRecNo(p);
            ids.push_back(dm.Table1.fieldByName(QStringLiteral("P_ID")).asInteger());
        }
        size_t k = 0;
        const double moveOurs = medianMs(101, [&] {
            dm.Table1.setRecNo(positions[k++ % positions.size()]);
            readTools(dm);
        });
        k = 0;
        sqlite3_stmt* program = raw.prepare("SELECT * FROM Programs WHERE P_ID = ?");
        const double moveRaw = medianMs(101, [&] {
            const qint64 id = ids[k++ % ids.size()];
            sqlite3_bind_int64(program, 1, id);
            Raw::drain(program);
            sqlite3_bind_int64(toolsOf, 1, id);
            Raw::drain(toolsOf);
        });
        report("change_tool_list", moveOurs, moveRaw);

        // Find nearest, as a search keystroke does: the list found and its tools.
        QStringList probes;
        for (int i = 0; i < 101; ++i) {
            dm.Table1.setRecNo(int(rng.bounded(count)));
            probes << dm.Table1.fieldByName(QStringLiteral("P_PART_NUMBER")).asString().left(4);
        }
        k = 0;
        const double findOurs = medianMs(101, [&] {
            dm.Table1.findNearest({probes[int(k++ % probes.size())]});
            readTools(dm);
        });
        k = 0;
        sqlite3_stmt* nearest = raw.prepare("SELECT P_ID FROM Programs WHERE P_PART_NUMBER >= ? "
                                            "ORDER BY P_PART_NUMBER, P_ID LIMIT 1");
        const double findRaw = medianMs(101, [&] {
            const QByteArray p = probes[int(k++ % probes.size())].toUtf8();
            sqlite3_bind_text(nearest, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
            qint64 id = -1;
            if (sqlite3_step(nearest) == SQLITE_ROW)
                id = sqlite3_column_int64(nearest, 0);
            sqlite3_reset(nearest);
            sqlite3_bind_int64(program, 1, id);
            Raw::drain(program);
            sqlite3_bind_int64(toolsOf, 1, id);
            Raw::drain(toolsOf);
        });
        report("find_nearest", findOurs, findRaw);

        // Locate on the part-number index.
        k = 0;
        const double locateOurs = medianMs(101, [&] {
            dm.Table1.locate(QStringLiteral("P_PART_NUMBER"), probes[int(k++ % probes.size())],
                             Dataset::CaseInsensitive | Dataset::PartialKey);
            readTools(dm);
        });
        report("locate", locateOurs, findRaw);

        // Row count: the view keeps it; raw SQL counts.
        sqlite3_stmt* counted = raw.prepare("SELECT count(*) FROM Programs");
        const double countOurs = medianMs(101, [&] { (void)dm.Table1.recordCount(); });
        const double countRaw = medianMs(101, [&] { Raw::drain(counted); });
        report("row_count", countOurs, countRaw);

        // Re-reading the list of tool lists.
        const double rereadOurs = medianMs(11, [&] { dm.Table1.refresh(); });
        const double rereadRaw = medianMs(11, [&] {
            while (sqlite3_step(keys) == SQLITE_ROW)
                sqlite3_column_int64(keys, 0);
            sqlite3_reset(keys);
            sqlite3_bind_int64(toolsOf, 1, ids.front());
            Raw::drain(toolsOf);
        });
        report("reread", rereadOurs, rereadRaw);

        for (sqlite3_stmt* s : {keys, toolsOf, program, nearest, counted})
            sqlite3_finalize(s);

        std::printf("memory empty=%.1f shop=%.1f\n", memEmpty, memShop);
    } catch (const DataError& e) {
        std::fprintf(stderr, "corvane-bench: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

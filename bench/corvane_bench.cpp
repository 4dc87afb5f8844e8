// corvane-bench [--lists N] [--tools M] [--cache DIR] [--save-only]
//
// Prints one line per figure: `NAME ours=<ms> raw=<ms> ratio=<x>`, each the median of several
// runs, "ours" through Corvane's own code and "raw" through the SQLite C API doing the same reads
// and writes (for start-up, "raw" is the start-up on an empty database); then
// `memory empty=<MB> shop=<MB>`, the resident memory of the running program (main window shown)
// on an empty database and on the shop. The main window runs on the offscreen platform unless
// another is chosen.
#include "data/CorvaneDataModule1.h"
#include "data/DataError.h"
#include "dbtool/DbTool.h"
#include "main/CorvaneStartup.h"
#include "main/CorvaneUnit1.h"
#include "tools/ToolSequence.h"

#include <QApplication>
#include <QLineEdit>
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
    explicit Raw(const QString& file, const char* synchronous = "EXTRA")
    {
        sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        exec(QByteArray("PRAGMA synchronous=").append(synchronous).constData());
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

// The cost of a save made durable: one tool row saved through the tool view (rollback journal,
// synchronous=EXTRA, which also syncs the folder once the journal is deleted) beside the same
// UPDATE in raw SQL with synchronous=FULL, the setting before; then raw EXTRA beside raw FULL.
void saveFigures(const QString& cache)
{
    const QString dir = QDir(cache).filePath(QStringLiteral("save"));
    const QString file = QDir(dir).filePath(QStringLiteral("corvane2000.mdb"));
    if (!QFile::exists(file)) {
        dbtool::DemoOptions options;
        options.lists = 40;
        dbtool::fillDemo(dir, options);
    }
    int n = 0;
    TDataModule1 dm(file, nullptr);
    const qint64 counter = dm.Table2.fieldByName(QStringLiteral("S_COUNTER")).asInteger();
    const double ours = medianMs(51, [&] {
        dm.Table2.edit();
        dm.Table2.fieldByName(QStringLiteral("T_DESCRIPT"))
            .setAsString(QStringLiteral("saved %1").arg(++n));
        dm.Table2.post();
    });
    auto rawSave = [&](const char* synchronous) {
        Raw raw(file, synchronous);
        sqlite3_stmt* update = raw.prepare("UPDATE Tool8 SET T_DESCRIPT = ? WHERE S_COUNTER = ?");
        const double ms = medianMs(51, [&] {
            const QByteArray text = QByteArray("raw ") + QByteArray::number(++n);
            sqlite3_bind_text(update, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 2, counter);
            sqlite3_step(update);
            sqlite3_reset(update);
        });
        sqlite3_finalize(update);
        return ms;
    };
    const double rawFull = rawSave("FULL");
    const double rawExtra = rawSave("EXTRA");
    report("save_row", ours, rawFull);
    report("save_row_sync_extra_vs_full", rawExtra, rawFull);
}

} // namespace

// The program started in `dir` as a user starts it: all windows made, the main window shown and
// painted.
std::unique_ptr<Program> startProgram(const QString& dir)
{
    QDir::setCurrent(dir);
    Program::Options options;
    options.programFolder = dir + QLatin1Char('/');
    auto program = std::make_unique<Program>(options);
    if (!program->start({}))
        throw DataError(QStringLiteral("Corvane did not start in %1").arg(dir));
    program->mainWindow()->show();
    QApplication::processEvents();
    return program;
}

// A list of 50 tools for the move and renumber figures; its P_ID.
qint64 addFiftyToolList(const QString& file)
{
    Raw raw(file);
    raw.exec("BEGIN");
    raw.exec("INSERT INTO Programs (P_PART_NUMBER, P_OPERATION) VALUES ('BENCH-50', '10')");
    sqlite3_stmt* id = raw.prepare("SELECT max(P_ID) FROM Programs");
    sqlite3_step(id);
    const qint64 pid = sqlite3_column_int64(id, 0);
    sqlite3_finalize(id);
    sqlite3_stmt* add = raw.prepare("INSERT INTO Tool8 (S_ID, T_NUMBER, T_DESCRIPT, S_NUMBER) "
                                    "VALUES (?, ?, 'BENCH TOOL', ?)");
    for (int i = 1; i <= 50; ++i) {
        sqlite3_bind_int64(add, 1, pid);
        sqlite3_bind_text(add, 2, QByteArray::number(i).constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(add, 3, i);
        sqlite3_step(add);
        sqlite3_reset(add);
    }
    sqlite3_finalize(add);
    raw.exec("COMMIT");
    return pid;
}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int lists = 100000;
    qint64 tools = 2000000;
    QString cache = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                        .filePath(QStringLiteral("corvane-bench"));
    const QStringList args = app.arguments();
    const bool saveOnly = args.contains(QLatin1String("--save-only"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--lists"))
            lists = args[++i].toInt();
        else if (args[i] == QLatin1String("--tools"))
            tools = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--cache"))
            cache = args[++i];
    }

    try {
        saveFigures(cache);
        if (saveOnly) return 0;
        const QString emptyDir = QDir(cache).filePath(QStringLiteral("empty"));
        const QString shopDir =
            QDir(cache).filePath(QStringLiteral("shop-v2-%1-%2").arg(lists).arg(tools));
        if (!QFile::exists(QDir(emptyDir).filePath(QStringLiteral("corvane2000.mdb"))))
            dbtool::createDatabases(emptyDir);
        if (!QFile::exists(QDir(shopDir).filePath(QStringLiteral(".complete")))) {
            QDir(shopDir).removeRecursively();
            std::fprintf(stderr, "building the shop in %s ...\n", qPrintable(shopDir));
            dbtool::DemoOptions options;
            options.lists = lists;
            options.tools = tools;
            dbtool::fillDemo(shopDir, options);
            addFiftyToolList(QDir(shopDir).filePath(QStringLiteral("corvane2000.mdb")));
            QFile done(QDir(shopDir).filePath(QStringLiteral(".complete")));
            done.open(QIODevice::WriteOnly);
        }
        const QString emptyFile = QDir(emptyDir).filePath(QStringLiteral("corvane2000.mdb"));
        const QString shopFile = QDir(shopDir).filePath(QStringLiteral("corvane2000.mdb"));

        Q_UNUSED(emptyFile);
        // Memory first, before the timing runs grow the heap: the running program on an empty
        // database, then on the shop after visiting 200 tool lists.
        double memEmpty = 0, memShop = 0;
        {
            auto running = startProgram(emptyDir);
            memEmpty = residentMb();
        }
        {
            auto running = startProgram(shopDir);
            Dataset& lists = running->dataModule()->Table1;
            for (int i = 0; i < 200; ++i) {
                lists.setRecNo((i * 7919) % lists.recordCount());
                QApplication::processEvents();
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

        // The running program.
        const double startEmpty = medianMs(5, [&] { startProgram(emptyDir); });
        const double startShop = medianMs(5, [&] { startProgram(shopDir); });
        report("startup_shown_window", startShop, startEmpty);

        {
            auto running = startProgram(shopDir);
            TForm1* form = running->mainWindow();
            TDataModule1& pdm = *running->dataModule();
            // The command itself (the grids and the caption told of the change), then the same
            // with the window painted again.
            k = 0;
            const double keyOurs = medianMs(101, [&] {
                form->Edit1->setText(probes[int(k++ % probes.size())]);
            });
            report("search_keystroke", keyOurs, findRaw);
            k = 0;
            const double keyPainted = medianMs(101, [&] {
                form->Edit1->setText(probes[int(k++ % probes.size())]);
                QApplication::processEvents();
            });
            report("search_keystroke_painted", keyPainted, findRaw);
            k = 0;
            const double listOurs = medianMs(101, [&] {
                pdm.Table1.setRecNo(positions[k++ % positions.size()]);
            });
            report("window_change_tool_list", listOurs, moveRaw);
            k = 0;
            const double listPainted = medianMs(101, [&] {
                pdm.Table1.setRecNo(positions[k++ % positions.size()]);
                QApplication::processEvents();
            });
            report("window_change_tool_list_painted", listPainted, moveRaw);

            // Move Up and Renumber Tools on a list of 50 tools.
            pdm.Table1.findNearest({QStringLiteral("BENCH-50")});
            const qint64 pid = pdm.Table1.fieldByName(QStringLiteral("P_ID")).asInteger();
            ToolSequence sequence(pdm, running->state());
            if (pdm.Table2.recordCount() != 50)
                throw DataError(QStringLiteral("the 50-tool list is missing from the shop"));
            const double upOurs = medianMs(21, [&] {
                pdm.Table2.setRecNo(25);
                sequence.moveUp();
            });
            sqlite3_stmt* setNumber = raw.prepare("UPDATE Tool8 SET S_NUMBER = ? WHERE S_COUNTER = ?");
            std::vector<qint64> counters;
            sqlite3_bind_int64(toolsOf, 1, pid);
            while (sqlite3_step(toolsOf) == SQLITE_ROW)
                counters.push_back(sqlite3_column_int64(toolsOf, 0));
            sqlite3_reset(toolsOf);
            auto write = [&](double number, qint64 counter) {
                sqlite3_bind_double(setNumber, 1, number);
                sqlite3_bind_int64(setNumber, 2, counter);
                sqlite3_step(setNumber);
                sqlite3_reset(setNumber);
            };
            const double upRaw = medianMs(21, [&] {
                write(25, counters[23]);
                write(24, counters[24]);
                sqlite3_bind_int64(toolsOf, 1, pid);
                Raw::drain(toolsOf);
            });
            report("move_up_50", upOurs, upRaw);
            const double renumberOurs = medianMs(5, [&] { sequence.renumberTools(); });
            const double renumberRaw = medianMs(5, [&] {
                for (int i = 0; i < 50; ++i)
                    write(i + 1, counters[i]);
            });
            report("renumber_tools_50", renumberOurs, renumberRaw);
            sqlite3_finalize(setNumber);
        }

        for (sqlite3_stmt* s : {keys, toolsOf, program, nearest, counted})
            sqlite3_finalize(s);

        std::printf("memory empty=%.1f shop=%.1f\n", memEmpty, memShop);
    } catch (const DataError& e) {
        std::fprintf(stderr, "corvane-bench: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

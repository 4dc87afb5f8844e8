// corvane-bench-nc [--mb N] [--file PATH]
//
// Reading the tool calls of a long NC program (100 MB unless told, generated into a temporary
// folder: a milling program of 3D surfacing moves with a tool change every few thousand lines)
// beside `wc -l` counting the lines of the same file, the file read once before so that both
// find it in the page cache. One line per figure, each the median of several runs:
//   nc-read ours=<ms> raw=<ms> ratio=<x> (<MB/s>)
// then the growth of the resident memory while reading, which stays the same however long the
// program is.
#include "bench/BenchTiming.h"
#include "exchange/NcProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

using namespace corvane;
using namespace corvane::bench;

namespace {

// A program of about `megabytes` MB: a tool table in comments, then 24 tools in turn, each
// preselected, changed at M6 and cutting until the next.
void writeProgram(const QString& path, qint64 megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "corvane-bench-nc: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    QRandomGenerator random(2026);
    const qint64 target = megabytes * 1000 * 1000;
    QByteArray block;
    block += "%\nO1234 (BENCH PART)\n";
    for (int t = 1; t <= 24; ++t)
        block += "(T" + QByteArray::number(t) + " D=" + QByteArray::number(2 + t % 12) +
                 ". CR=0. - ZMIN=-20. - FLAT END MILL)\n";
    qint64 written = 0, line = 0;
    int tool = 1;
    block += "N10 G90 G17 G40 G80 G54\nT1 M6\nT2\n";
    while (written + block.size() < target) {
        if (++line % 4000 == 0) {
            tool = tool % 24 + 1;
            block += "M5\nM9\nG91 G28 Z0.\n(POCKET " + QByteArray::number(line) + ")\nM6\nT" +
                     QByteArray::number(tool % 24 + 1) + "\nS8000 M3\n";
        }
        char text[80];
        const int n = std::snprintf(text, sizeof text, "G1 X%.3f Y%.3f Z%.3f F%d\n",
                                    random.bounded(200000) / 1000.0 - 100.0,
                                    random.bounded(200000) / 1000.0 - 100.0,
                                    -random.bounded(20000) / 1000.0, 800 + random.bounded(2000));
        block.append(text, n);
        if (block.size() > (1 << 20)) {
            written += file.write(block);
            block.clear();
        }
    }
    block += "M30\n%\n";
    file.write(block);
}

qint64 kilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ')[0].toLongLong();
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    qint64 megabytes = 100;
    QString file;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--mb"))
            megabytes = std::max<qint64>(1, args[i + 1].toLongLong());
        else if (args[i] == QLatin1String("--file"))
            file = args[i + 1];
    }
    QTemporaryDir dir;
    if (file.isEmpty()) {
        file = dir.filePath(QStringLiteral("O1234.nc"));
        writeProgram(file, megabytes);
    }
    const qint64 bytes = QFile(file).size();
    const QString wc = QStandardPaths::findExecutable(QStringLiteral("wc"));
    const auto countLines = [&] {
        QProcess p;
        p.start(wc, {QStringLiteral("-l"), file});
        p.waitForFinished(-1);
    };
    exchange::NcReader::FileResult result;
    const auto read = [&] { result = exchange::NcReader::readFile(file); };
    countLines(); // into the page cache
    const qint64 before = kilobytes("VmRSS:");
    // The peak from here on (Linux: writing 5 to clear_refs resets VmHWM).
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    clear.close();
    read();
    const qint64 peak = kilobytes("VmHWM:");
    if (!result.error.isEmpty()) {
        std::fprintf(stderr, "corvane-bench-nc: %s\n", qPrintable(result.error));
        return 1;
    }
    if (wc.isEmpty()) {
        std::fprintf(stderr, "corvane-bench-nc: wc is not installed\n");
        return 1;
    }
    std::printf("file=%s size=%.1fMB lines=%lld tools=%lld\n",
                qPrintable(QDir::toNativeSeparators(file)), double(bytes) / 1e6,
                static_cast<long long>(result.lines), static_cast<long long>(result.tools.size()));
    const auto [ours, raw] = medianPairMs(megabytes >= 50 ? 5 : 3, read, countLines);
    report("nc-read", ours, raw); // raw: wc -l on the same file
    std::printf("nc-read-speed ours=%.0fMB/s raw=%.0fMB/s\n", double(bytes) / 1e3 / ours,
                double(bytes) / 1e3 / raw);
    std::printf("nc-read-memory growth=%lldKB resident-before=%lldKB\n",
                static_cast<long long>(std::max<qint64>(0, peak - before)),
                static_cast<long long>(before));
    return 0;
}

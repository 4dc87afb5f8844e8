#pragma once

// Timing and reporting shared by the benchmark programs.

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

namespace corvane::bench {

// The clock: the wall clock, or (when set) the processor time of the main thread, which other
// programs on a busy machine hardly change (work done on other threads, such as reading a long
// list of keys, is left out: the user waits for it only when no processor is free).
inline bool useCpuClock = false;

// At most this many runs of each figure when above 0 (--runs): a quick run that only shows that
// the benchmark works, as the test suite makes on a small shop.
inline int runLimit = 0;

inline int limitedRuns(int runs)
{
    return runLimit > 0 ? std::min(runs, runLimit) : runs;
}

inline double nowMs()
{
    timespec ts{};
    clock_gettime(useCpuClock ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

inline double medianMs(int runs, const std::function<void()>& work)
{
    runs = limitedRuns(runs);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = nowMs();
        work();
        times.push_back(nowMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Runs `ours` and `raw` in turns, `runs` times each, every other time the raw side first (the
// second to read a row may find it nearer at hand); the median time of each side.
inline std::pair<double, double> medianPairMs(int runs, const std::function<void()>& ours,
                                              const std::function<void()>& raw)
{
    runs = limitedRuns(runs);
    std::vector<double> a, b;
    const auto timed = [](const std::function<void()>& work, std::vector<double>& into) {
        const double start = nowMs();
        work();
        into.push_back(nowMs() - start);
    };
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            timed(ours, a);
            timed(raw, b);
        } else {
            timed(raw, b);
            timed(ours, a);
        }
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

inline void report(const char* name, double ours, double raw)
{
    std::printf("%s ours=%.3f raw=%.3f ratio=%.2f\n", name, ours, raw, raw > 0 ? ours / raw : 0.0);
    std::fflush(stdout);
}

// The resident memory of this process, in MB.
inline double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace corvane::bench

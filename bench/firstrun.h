#pragma once

// What the first-run programs share. Each measures one workload the way users meet it: the
// first call in a fresh process, on a fresh worker thread as the app runs its parses, with
// nothing warmed before it. Results go to stdout as `RESULT <name> <value> <unit>` lines
// (scripts/run-benchmarks.sh collects them), details as lines starting with "#".
//
//   <program> --prepare DIR        writes the program's input files into DIR (not timed)
//   <program> --run DIR [--warm=N] [--case=NAME]
//                                  one first call, then N more in the same process (warm);
//                                  a program with several workloads runs the one named, or
//                                  its first

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace firstrun {

struct Sample {
    double wallMs = 0;
    double userMs = 0;
    double sysMs = 0;
    long minorFaults = 0;
    long majorFaults = 0;
};

inline double ms(const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; }

// Runs `work` on a new thread (the app parses on a worker) and measures that thread alone.
// `drop`, run afterwards on the same thread and not timed, frees what the work made.
inline Sample measureOnWorker(const std::function<void()> &work, const std::function<void()> &drop)
{
    Sample sample;
    std::thread worker([&] {
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto stop = std::chrono::steady_clock::now();
        getrusage(RUSAGE_THREAD, &after);
        sample.wallMs = std::chrono::duration<double, std::milli>(stop - start).count();
        sample.userMs = ms(after.ru_utime) - ms(before.ru_utime);
        sample.sysMs = ms(after.ru_stime) - ms(before.ru_stime);
        sample.minorFaults = after.ru_minflt - before.ru_minflt;
        sample.majorFaults = after.ru_majflt - before.ru_majflt;
        drop();
    });
    worker.join();
    return sample;
}

inline void printResult(const char *name, double value, const char *unit)
{
    std::printf("RESULT %s %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

inline void printDetail(const char *name, const Sample &s)
{
    std::printf("# %s: %.1f ms wall, %.1f ms user, %.1f ms system, %ld minor and %ld major page faults\n", name,
                s.wallMs, s.userMs, s.sysMs, s.minorFaults, s.majorFaults);
    std::fflush(stdout);
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

struct Options {
    bool prepare = false;
    QString dir;
    int warm = 0;
    QString only; // --case
};

inline bool parseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        if ((std::strcmp(argv[i], "--prepare") == 0 || std::strcmp(argv[i], "--run") == 0) && i + 1 < argc) {
            options.prepare = std::strcmp(argv[i], "--prepare") == 0;
            options.dir = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strncmp(argv[i], "--warm=", 7) == 0) {
            options.warm = std::max(0, std::atoi(argv[i] + 7));
        } else if (std::strncmp(argv[i], "--case=", 7) == 0) {
            options.only = QString::fromLocal8Bit(argv[i] + 7);
        } else {
            return false;
        }
    }
    if (options.dir.isEmpty())
        return false;
    return true;
}

inline int usage(const char *program)
{
    std::fprintf(stderr, "usage: %s --prepare DIR | --run DIR [--warm=N] [--case=NAME]\n", program);
    return 2;
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return {};
    }
    return file.readAll();
}

// The input as the app has it after a download: a reply's readAll() copies the body out of
// the network buffers, so its pages have been written by the process itself. (A file read
// straight into the buffer has pages only the kernel wrote; in some virtual machines the
// first access to each of those from the process costs a trap of its own, which would be
// counted against the parse.)
inline QByteArray receivedInput(const QString &path)
{
    const QByteArray file = readFile(path);
    return QByteArray(file.constData(), file.size());
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The first call, then `warm` more in the same process; prints `<workload>.first` and, with
// warm runs, `<workload>.warm` (their median). `work` returns false when the call failed.
inline bool runWorkload(const char *workload, int warm, const std::function<bool()> &work,
                        const std::function<void()> &drop)
{
    bool ok = true;
    const auto run = [&] { return measureOnWorker([&] { ok = work() && ok; }, drop); };
    const Sample first = run();
    if (!ok) {
        std::fprintf(stderr, "%s: the workload failed\n", workload);
        return false;
    }
    const std::string name(workload);
    printDetail((name + " first").c_str(), first);
    printResult((name + ".first").c_str(), first.wallMs, "ms");
    if (warm > 0) {
        std::vector<double> times;
        Sample last;
        for (int i = 0; i < warm; ++i) {
            last = run();
            times.push_back(last.wallMs);
        }
        printDetail((name + " last warm").c_str(), last);
        printResult((name + ".warm").c_str(), median(times), "ms");
    }
    return ok;
}

} // namespace firstrun

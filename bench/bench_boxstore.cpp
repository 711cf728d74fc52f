// Putting and reading back a whole Xtream catalogue (100k items): the box store against
// SQLite (synchronous=OFF) doing the same work on the same rows in one transaction.
//
// Two ways to run it:
// - as a Google Benchmark program: warm medians, each round reusing the heap of the last;
// - with --first-run[=N]: every workload runs once in each of N fresh processes (7 by default),
//   the way users meet it, and the medians are printed as "RESULT <name> <value> ms" lines,
//   SQLite's beside the box store's. Pin it to one core: taskset -c 2 bench_boxstore --first-run
#include "core/box/boxstore.h"
#include "core/records/contentitem.h"
#include "core/records/recordadapters.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#if defined(__linux__)
#include <sched.h>
#endif
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace kelm;

namespace {

// Besides sizing the catalogue, this is the count both readers are checked against, so a store
// that loses rows fails instead of looking fast.
constexpr int ItemCount = 100000;

const QString Host = QStringLiteral("http://provider.example.com:8080");
const QString User = QStringLiteral("user4821");
const QString Pass = QStringLiteral("p4ss-93kd");
const QString ProfileId = QStringLiteral("5b0e7c1e-8d3f-4a52-9c61-2f4d8e9a7b13");
// BM_BoxPutAll finds the file on disk through the lower-cased form of this name.
const QString BoxName = QStringLiteral("channelsBox");

// The index makes each plot a different string, so that neither store is handed the same long text
// over and over.
QString plotFor(int i)
{
    return QStringLiteral("Episode %1: a family saga set between Marseille and Lyon, where three generations of "
                          "restaurateurs fight over an inheritance, a secret recipe and the love of the same woman.")
        .arg(i);
}

// A catalogue as the Xtream loader hands it over: a third live channels, the rest films with
// their details, every item with its account extras.
ContentList makeCatalogue()
{
    ContentList items;
    items.reserve(ItemCount);
    for (int i = 0; i < ItemCount; ++i) {
        // Indexes 0, 3, 6 and so on are live, which makes 33334 channels and 66666 films.
        const bool live = i % 3 == 0;
        // Starting at 100000 keeps the ids at six digits throughout, from 100000 to 199999.
        const QString streamId = QString::number(100000 + i);
        auto item = makeContentItem(
            ProfileId + QLatin1Char('_') + streamId, QStringLiteral("FR| Chaîne %1 HD").arg(i),
            QStringLiteral("FR | Groupe %1").arg(i % 120),
            Host + (live ? QStringLiteral("/live/") : QStringLiteral("/movie/")) + User + QLatin1Char('/') + Pass
                + QLatin1Char('/') + streamId + (live ? QStringLiteral(".ts") : QStringLiteral(".mkv")),
            QStringLiteral("http://img.provider.example.com/logos/%1.png").arg(i),
            live ? std::optional<QString>(QStringLiteral("chaine%1.fr").arg(i)) : std::nullopt);
        ExtraMap &x = item->extra;
        x.insert(QStringLiteral("type"), live ? "live" : "movie");
        x.insert(QStringLiteral("account_host"), Host);
        x.insert(QStringLiteral("account_user"), User);
        x.insert(QStringLiteral("account_pass"), Pass);
        x.insert(QStringLiteral("profile_id"), ProfileId);
        x.insert(QStringLiteral("original_id"), streamId);
        if (live) {
            x.insert(QStringLiteral("epgId"), QStringLiteral("chaine%1.fr").arg(i));
            // Given as a number while the other extras are text. Live indexes are multiples of 3,
            // so the value alternates between 0 and 1 from one channel to the next.
            x.insert(QStringLiteral("tv_archive"), i % 2);
        } else {
            x.insert(QStringLiteral("rating"), QStringLiteral("7.%1").arg(i % 10));
            x.insert(QStringLiteral("year"), QString::number(1990 + i % 35));
            x.insert(QStringLiteral("plot"), plotFor(i));
            x.insert(QStringLiteral("cover"), QStringLiteral("http://img.provider.example.com/covers/%1.jpg").arg(i));
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Built on the first call and kept until the process ends. Timed code has to call this before its
// clock starts, or the first measurement includes building 100k items.
const ContentList &catalogue()
{
    static const ContentList items = makeCatalogue();
    return items;
}

// boxPutAll consumes the vector it is given, so each put needs a new one made from the shared
// catalogue.
std::vector<BoxValue> asValues(const ContentList &items)
{
    std::vector<BoxValue> values;
    values.reserve(items.size());
    for (const auto &item : items)
        values.emplace_back(item);
    return values;
}

// ---- the box store -----------------------------------------------------------------------

// Store, open, add all, wait until the frames are in the file; null on any failure. The store
// is handed back so the caller decides whether closing it is timed.
std::unique_ptr<BoxStore> boxPutAll(const QString &folder, std::vector<BoxValue> values)
{
    auto store = std::make_unique<BoxStore>();
    store->initialise(folder);
    (void)registerRecordAdapters(*store);
    Result<Box *> box = store->open(BoxName);
    if (!box)
        return nullptr;
    // Taken before the move: afterwards the size of values says nothing about how many were handed
    // over.
    const size_t count = values.size();
    auto [keys, written] = (*box)->addAll(std::move(values));
    // Brings the file work into the caller's measurement, and comes before the write's result is
    // looked at below.
    store->waitForWrites();
    if (!written.result().ok() || keys.size() != count)
        return nullptr;
    return store;
}

// Open and read every value, as the catalogue does at start. The store is handed back so the
// caller decides whether freeing it is timed.
std::unique_ptr<BoxStore> boxOpenAndDecode(const QString &folder, qsizetype *names)
{
    auto store = std::make_unique<BoxStore>();
    store->initialise(folder);
    (void)registerRecordAdapters(*store);
    Result<Box *> box = store->open(BoxName);
    if (!box)
        return nullptr;
    Result<std::vector<BoxValue>> values = (*box)->values();
    if (!values || values->size() != size_t(ItemCount))
        return nullptr;
    // Adding up the name lengths touches each decoded record and gives the caller a number that
    // depends on all of them. The sum is added to *names, so the caller has to start it at 0.
    for (const BoxValue &v : *values)
        *names += std::static_pointer_cast<ContentItem>(*v.as<BoxValue::RecordPtr>())->name.size();
    return store;
}

// ---- SQLite: one row per item, one column per field and extra key -----------------------

const char *const Columns[] = {"type", "account_host", "account_user", "account_pass", "profile_id", "original_id",
                               "epg_id_extra", "tv_archive", "rating", "year", "plot", "cover"};
// Runs parallel to Columns: the key at index c is stored in the column at index c. Only the
// seventh differs in spelling, since epg_id is already the column of the item's own field. A new
// key needs an entry in both arrays and a higher ExtraCount.
const char *const ExtraKeys[] = {"type", "account_host", "account_user", "account_pass", "profile_id", "original_id",
                                 "epgId", "tv_archive", "rating", "year", "plot", "cover"};
// Both arrays, the number of placeholders in the insert and the loops over the extras depend on
// this value.
constexpr int ExtraCount = 12;

// Converted once, so that the loops over 100k rows don't build twelve QStrings per row just to
// name the keys.
const std::vector<QString> &extraKeys()
{
    static const std::vector<QString> keys(std::begin(ExtraKeys), std::end(ExtraKeys));
    return keys;
}

// Carries the connection and a success flag that stays false after the first error. Only that
// first error is printed, as the ones after it are mostly its consequences; the row loops test the
// flag and stop.
struct SqliteRun {
    sqlite3 *db = nullptr;
    bool ok = true;
    void check(int rc)
    {
        // sqlite3_step reports success as SQLITE_ROW or SQLITE_DONE rather than SQLITE_OK, so all
        // three pass.
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
            if (ok)
                std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
            ok = false;
        }
    }
};

void bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. It has to, because utf8 is gone when
    // this function returns, before the statement is stepped.
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindOptional(sqlite3_stmt *stmt, int index, const std::optional<QString> &text)
{
    if (text)
        bindText(stmt, index, *text);
    else
        sqlite3_bind_null(stmt, index);
}

// Takes the result of a map lookup: a null pointer, for a key the item lacks, and a stored null
// both become NULL. Integers keep their type, which is how sqliteReadAll knows to restore them as
// numbers.
void bindValue(sqlite3_stmt *stmt, int index, const BoxValue *v)
{
    if (!v || v->isNull())
        sqlite3_bind_null(stmt, index);
    else if (v->isInt())
        sqlite3_bind_int64(stmt, index, v->toInt());
    else
        bindText(stmt, index, v->toText());
}

QString columnText(sqlite3_stmt *stmt, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, col)),
                             sqlite3_column_bytes(stmt, col));
}

std::optional<QString> columnOptional(sqlite3_stmt *stmt, int col)
{
    // Checked first because columnText turns NULL into an empty string, and an item without a logo
    // would come back with an empty one.
    if (sqlite3_column_type(stmt, col) == SQLITE_NULL)
        return std::nullopt;
    return columnText(stmt, col);
}

// Creates the table and inserts all items; opening, committing and closing are part of the time
// callers measure. The file must not hold the table yet, since CREATE TABLE fails on an existing
// one. With fullSync the synchronous setting stays as SQLite opened it.
bool sqliteInsertAll(const QString &path, const ContentList &items, bool fullSync)
{
    SqliteRun run;
    run.check(sqlite3_open(QFile::encodeName(path).constData(), &run.db));
    // Set before BEGIN, as SQLite does not let this setting change inside a transaction.
    if (!fullSync)
        run.check(sqlite3_exec(run.db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr));
    QByteArray create = "CREATE TABLE items(k INTEGER PRIMARY KEY, id TEXT, name TEXT, grp TEXT, url TEXT, logo TEXT, "
                        "epg_id TEXT, flag INTEGER, schema INTEGER";
    // The extra columns get no declared type, so SQLite converts nothing: a year bound as the text
    // "1990" comes back as text, tv_archive as an integer.
    for (const char *c : Columns)
        create += QByteArray(", ") + c;
    create += ")";
    run.check(sqlite3_exec(run.db, create.constData(), nullptr, nullptr, nullptr));
    // One placeholder plus 20 more makes 21: nine for the key and the item's own fields, twelve
    // for the extras.
    QByteArray insert = "INSERT INTO items VALUES(?" + QByteArray(",?").repeated(9 + ExtraCount - 1) + ")";
    sqlite3_stmt *stmt = nullptr;
    run.check(sqlite3_prepare_v2(run.db, insert.constData(), -1, &stmt, nullptr));
    // Without an explicit transaction each of the 100k inserts would be committed on its own.
    run.check(sqlite3_exec(run.db, "BEGIN", nullptr, nullptr, nullptr));
    for (size_t i = 0; i < items.size() && run.ok; ++i) {
        const ContentItem &it = *items[i];
        // Bind parameters count from 1, so the extras begin at 10. Result columns count from 0,
        // which is why sqliteReadAll finds the same extras from 9 on.
        sqlite3_bind_int64(stmt, 1, qint64(i));
        bindText(stmt, 2, it.id);
        bindText(stmt, 3, it.name);
        bindOptional(stmt, 4, it.group);
        bindText(stmt, 5, it.url);
        bindOptional(stmt, 6, it.logo);
        bindOptional(stmt, 7, it.epgId);
        sqlite3_bind_int(stmt, 8, it.flag);
        sqlite3_bind_int64(stmt, 9, it.schemaVersion);
        for (int c = 0; c < ExtraCount; ++c)
            bindValue(stmt, 10 + c, it.extra.find(extraKeys()[c]));
        run.check(sqlite3_step(stmt));
        // Makes the statement ready for the next row but keeps its bindings. That is why absent
        // values are bound as NULL and not skipped: the film after a channel would otherwise
        // inherit its tv_archive.
        sqlite3_reset(stmt);
    }
    run.check(sqlite3_exec(run.db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_finalize(stmt);
    sqlite3_close(run.db);
    return run.ok;
}

// Every row back into a ContentItem, in key order.
ContentList sqliteReadAll(const QString &path)
{
    SqliteRun run;
    run.check(sqlite3_open(QFile::encodeName(path).constData(), &run.db));
    sqlite3_stmt *stmt = nullptr;
    // SELECT * delivers the columns in the order of CREATE TABLE, and the indexes below rely on
    // it. Column 0 is k, used for the order only; as the integer primary key it is the row id, so
    // no separate sort is needed.
    run.check(sqlite3_prepare_v2(run.db, "SELECT * FROM items ORDER BY k", -1, &stmt, nullptr));
    ContentList items;
    items.reserve(ItemCount);
    // An error while stepping ends the loop just like the last row does. Callers notice it by
    // comparing the list's size with ItemCount.
    while (run.ok && sqlite3_step(stmt) == SQLITE_ROW) {
        auto item = makeContentItem(columnText(stmt, 1), columnText(stmt, 2), columnOptional(stmt, 3),
                                    columnText(stmt, 4), columnOptional(stmt, 5), columnOptional(stmt, 6));
        item->flag = sqlite3_column_int(stmt, 7) != 0;
        item->schemaVersion = sqlite3_column_int64(stmt, 8);
        for (int c = 0; c < ExtraCount; ++c) {
            const int col = 9 + c;
            // Decided cell by cell, as SQLite keeps a type with each value. For NULL the key stays
            // out of the map, so a channel comes back without a rating, as it was made.
            switch (sqlite3_column_type(stmt, col)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                item->extra.insert(extraKeys()[c], BoxValue(qint64(sqlite3_column_int64(stmt, col))));
                break;
            default:
                item->extra.insert(extraKeys()[c], BoxValue(columnText(stmt, col)));
            }
        }
        items.push_back(std::move(item));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(run.db);
    return items;
}

// ---- warm medians ------------------------------------------------------------------------

void BM_BoxPutAll(benchmark::State &state)
{
    // Fetched ahead of the loop, so the catalogue exists before any round is timed.
    const ContentList &items = catalogue();
    qint64 bytes = 0;
    for (auto _ : state) {
        // The new folder and the vector of values are preparation and stay out of the measurement.
        // A new folder per round also means that each put starts without an existing box file.
        state.PauseTiming();
        QTemporaryDir dir;
        std::vector<BoxValue> values = asValues(items);
        state.ResumeTiming();

        std::unique_ptr<BoxStore> store = boxPutAll(dir.path(), std::move(values));
        if (!store)
            state.SkipWithError("put-all failed");

        state.PauseTiming();
        // boxPutAll has waited for its writes, so the size is final here. It is read before the
        // temporary folder disappears at the end of the round.
        bytes = QFileInfo(dir.filePath(BoxName.toLower() + QStringLiteral(".kbox"))).size();
        store.reset(); // the items leave their box with it
        state.ResumeTiming();
    }
    state.counters["items"] = ItemCount;
    state.counters["file_MB"] = double(bytes) / 1e6;
}

void writeBoxOnce(const QString &folder)
{
    // The returned store is a temporary that is destroyed with the condition, so the box is closed
    // again before BM_BoxOpenAndDecode opens the file itself.
    if (!boxPutAll(folder, asValues(catalogue())))
        std::fprintf(stderr, "could not write the box\n");
}

void BM_BoxOpenAndDecode(benchmark::State &state)
{
    QTemporaryDir dir;
    writeBoxOnce(dir.path());
    for (auto _ : state) {
        qsizetype names = 0;
        std::unique_ptr<BoxStore> store = boxOpenAndDecode(dir.path(), &names);
        if (!store)
            state.SkipWithError("open failed");
        // Makes the sum count as used, so that the compiler can't drop the reading behind it.
        benchmark::DoNotOptimize(names);
        state.PauseTiming(); // freeing 100k items is not part of opening
        store.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = ItemCount;
}

void BM_SqliteInsertAll(benchmark::State &state)
{
    const ContentList &items = catalogue();
    // The argument registered below: 0 switches synchronous off, 1 leaves it alone.
    const bool fullSync = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round needs an empty folder, because the table is created anew.
        QTemporaryDir dir;
        state.ResumeTiming();
        if (!sqliteInsertAll(dir.filePath(QStringLiteral("catalogue.db")), items, fullSync))
            state.SkipWithError("insert failed");
    }
    state.counters["items"] = ItemCount;
}

void BM_SqliteReadAll(benchmark::State &state)
{
    QTemporaryDir dir;
    // Written once ahead of the loop, so only reading is timed.
    const QString path = dir.filePath(QStringLiteral("catalogue.db"));
    (void)sqliteInsertAll(path, catalogue(), false);
    for (auto _ : state) {
        ContentList items = sqliteReadAll(path);
        if (items.size() != size_t(ItemCount))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(items.data());
        state.PauseTiming();
        items.clear();
        state.ResumeTiming();
    }
    state.counters["items"] = ItemCount;
}

} // namespace

// Measured in wall-clock time: a thread blocked in waitForWrites uses hardly any CPU time, and a
// CPU-time figure would leave that wait out.
BENCHMARK(BM_BoxPutAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxOpenAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
// Registers two variants, named full_sync:0 and full_sync:1 in the output.
BENCHMARK(BM_SqliteInsertAll)->Arg(0)->Arg(1)->ArgName("full_sync")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteReadAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- first run in a fresh process --------------------------------------------------------

namespace {

// The workloads of the first-run mode, in the order they are reported.
const char *const Workloads[] = {"box_putall", "sqlite_insert", "box_open", "sqlite_readall"};

// One workload, once, in this process: its time in milliseconds, or a negative number on
// failure. The catalogue is made before the clock starts: the app has it from the parse.
double runOnce(const QString &workload, const QString &folder)
{
    QElapsedTimer timer;
    if (workload == QLatin1String("box_putall")) {
        // Catalogue and vector are both finished before the timer starts, leaving only the put
        // itself in the figure.
        std::vector<BoxValue> values = asValues(catalogue());
        timer.start();
        std::unique_ptr<BoxStore> store = boxPutAll(folder, std::move(values));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // Looked at before release(), which leaves the pointer null whether or not the put worked.
        const bool ok = store != nullptr;
        (void)store.release(); // the process ends right after: closing is not what users wait for
        return ok ? ms : -1;
    }
    if (workload == QLatin1String("sqlite_insert")) {
        const ContentList &items = catalogue();
        timer.start();
        const bool ok = sqliteInsertAll(QDir(folder).filePath(QStringLiteral("catalogue.db")), items, false);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        return ok ? ms : -1;
    }
    // Expects the file that box_putall left in the same folder. No catalogue is made on this path,
    // so the records are decoded into a heap that has not held one before.
    if (workload == QLatin1String("box_open")) {
        timer.start();
        qsizetype names = 0;
        std::unique_ptr<BoxStore> store = boxOpenAndDecode(folder, &names);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const bool ok = store && names > 0;
        (void)store.release();
        return ok ? ms : -1;
    }
    if (workload == QLatin1String("sqlite_readall")) {
        timer.start();
        ContentList items = sqliteReadAll(QDir(folder).filePath(QStringLiteral("catalogue.db")));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        return items.size() == size_t(ItemCount) ? ms : -1;
    }
    // An unknown workload name counts as a failure.
    return -1;
}

// Takes a copy, since it sorts. The list must not be empty, which firstRun ensures with at least
// one round. Seven values give v[3]; four give the mean of v[1] and v[2].
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs `workload` in a fresh copy of this program; its time, or a negative number.
double runChild(const QString &workload, const QString &folder)
{
    // The child's error output goes straight to the terminal, while its standard output is kept
    // apart to carry the time and nothing else.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--first-run-child=") + workload, QStringLiteral("--folder=") + folder});
    // Waits up to 300000 ms, five minutes. A child that could not be started also ends here.
    if (!child.waitForFinished(300000) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double ms = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

// Keeps this process and the children it starts on one core, as taskset -c would, unless it
// already runs on one.
void pinToOneCore()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) <= 1)
        return;
    // Picks the highest core the process may use: from 2, 3 and 6 it takes 6. At least two are
    // allowed at this point, so -1 is replaced in the loop.
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            last = cpu;
    CPU_ZERO(&set);
    CPU_SET(last, &set);
    if (sched_setaffinity(0, sizeof set, &set) == 0)
        std::printf("# pinned to cpu %d\n", last);
#endif
}

int firstRun(int rounds)
{
    // Comes before the first child is started, because children inherit the affinity set here.
    pinToOneCore();
    std::printf("# first run in a fresh process, median of %d\n", rounds);
    // One list of times per workload, with the same index as in Workloads.
    std::vector<std::vector<double>> times(std::size(Workloads));
    for (int r = 0; r < rounds; ++r) {
        // Writes go to fresh folders; reads open what this round's writes left.
        QTemporaryDir boxFolder;
        QTemporaryDir sqliteFolder;
        // The order of Workloads matters: each put or insert has to come before the workload that
        // reads its file.
        for (size_t w = 0; w < std::size(Workloads); ++w) {
            const QString workload = QString::fromLatin1(Workloads[w]);
            // The name's prefix picks the folder, so box_putall and box_open share one and the two
            // SQLite workloads share the other.
            const QString folder = workload.startsWith(QLatin1String("box")) ? boxFolder.path() : sqliteFolder.path();
            const double ms = runChild(workload, folder);
            // A single failure ends the whole run without RESULT lines, rather than printing
            // medians over fewer rounds.
            if (ms < 0) {
                std::fprintf(stderr, "%s failed\n", Workloads[w]);
                return 1;
            }
            times[w].push_back(ms);
        }
    }
    for (size_t w = 0; w < std::size(Workloads); ++w)
        std::printf("RESULT boxstore_first_%s %.1f ms\n", Workloads[w], median(times[w]));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString childWorkload;
    QString folder;
    // Stays 0 unless a first-run option is given, which leaves the program to Google Benchmark.
    int rounds = 0;
    // section() with start 1 returns everything after the first equals sign, so a folder path may
    // contain further ones. A round count that is not a number reads as 0 and is raised to 1.
    for (const QString &a : args) {
        if (a.startsWith(QLatin1String("--first-run-child=")))
            childWorkload = a.section(QLatin1Char('='), 1);
        else if (a.startsWith(QLatin1String("--folder=")))
            folder = a.section(QLatin1Char('='), 1);
        else if (a == QLatin1String("--first-run"))
            rounds = 7;
        else if (a.startsWith(QLatin1String("--first-run=")))
            rounds = std::max(1, a.section(QLatin1Char('='), 1).toInt());
    }
    // Handled before the rounds: a child runs its one workload and leaves, without starting
    // children of its own.
    if (!childWorkload.isEmpty()) {
        const double ms = runOnce(childWorkload, folder);
        std::printf("%.3f\n", ms);
        // quick_exit need not flush the standard streams, so without this the parent could read an
        // empty output and count the workload as failed.
        std::fflush(stdout);
        // Freeing what was built is not part of the workload: leave without it.
        std::quick_exit(ms < 0 ? 1 : 0);
    }
    if (rounds > 0)
        return firstRun(rounds);

    // Takes Google Benchmark's own options out of argv; whatever remains is reported as
    // unrecognised and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

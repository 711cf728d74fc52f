// Putting and reading back a whole Xtream catalogue (100k items): the box store against
// SQLite doing the same work in one transaction.
#include "core/box/boxstore.h"
#include "core/records/contentitem.h"
#include "core/records/recordadapters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace kelm;

namespace {

constexpr int ItemCount = 100000;

const QString Host = QStringLiteral("http://provider.example.com:8080");
const QString User = QStringLiteral("user4821");
const QString Pass = QStringLiteral("p4ss-93kd");
const QString ProfileId = QUuid::createUuid().toString(QUuid::WithoutBraces);

QString plotFor(int i)
{
    return QStringLiteral("Episode %1: a family saga set between Marseille and Lyon, where three generations of "
                          "restaurateurs fight over an inheritance, a secret recipe and the love of the same woman.")
        .arg(i);
}

ContentList makeCatalogue()
{
    ContentList items;
    items.reserve(ItemCount);
    for (int i = 0; i < ItemCount; ++i) {
        const bool live = i % 3 == 0;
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

const ContentList &catalogue()
{
    static const ContentList items = makeCatalogue();
    return items;
}

std::vector<BoxValue> asValues(const ContentList &items)
{
    std::vector<BoxValue> values;
    values.reserve(items.size());
    for (const auto &item : items)
        values.emplace_back(item);
    return values;
}

void BM_BoxPutAll(benchmark::State &state)
{
    const ContentList &items = catalogue();
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        std::vector<BoxValue> values = asValues(items);
        state.ResumeTiming();

        BoxStore store;
        store.initialise(dir.path());
        (void)registerRecordAdapters(store);
        Box *box = store.open(QStringLiteral("channelsBox")).value();
        auto [keys, written] = box->addAll(std::move(values));
        store.waitForWrites();
        if (!written.result().ok() || keys.size() != items.size())
            state.SkipWithError("put-all failed");

        state.PauseTiming();
        bytes = QFileInfo(store.boxFilePath(QStringLiteral("channelsBox"))).size();
        (void)box->close(); // frees the items for the next round
        state.ResumeTiming();
    }
    state.counters["items"] = ItemCount;
    state.counters["file_MB"] = double(bytes) / 1e6;
}

void BM_BoxOpenAndDecode(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        BoxStore store;
        store.initialise(dir.path());
        (void)registerRecordAdapters(store);
        Box *box = store.open(QStringLiteral("channelsBox")).value();
        (void)box->addAll(asValues(catalogue()));
        (void)box->close();
    }
    for (auto _ : state) {
        auto owned = std::make_unique<BoxStore>();
        BoxStore &store = *owned;
        store.initialise(dir.path());
        (void)registerRecordAdapters(store);
        Result<Box *> box = store.open(QStringLiteral("channelsBox"));
        if (!box.ok() || (*box)->length() != ItemCount)
            state.SkipWithError("open failed");
        // Reading every value, as the catalogue does at start.
        qsizetype names = 0;
        for (const BoxValue &v : (*box)->values())
            names += std::static_pointer_cast<ContentItem>(*v.as<BoxValue::RecordPtr>())->name.size();
        benchmark::DoNotOptimize(names);
        state.PauseTiming(); // freeing 100k items is not part of opening
        owned.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = ItemCount;
}

// ---- SQLite: one row per item, one column per field and extra key -----------------------

const char *const Columns[] = {"type", "account_host", "account_user", "account_pass", "profile_id", "original_id",
                               "epg_id_extra", "tv_archive", "rating", "year", "plot", "cover"};
const char *const ExtraKeys[] = {"type", "account_host", "account_user", "account_pass", "profile_id", "original_id",
                                 "epgId", "tv_archive", "rating", "year", "plot", "cover"};
constexpr int ExtraCount = 12;

const std::vector<QString> &extraKeys()
{
    static const std::vector<QString> keys(std::begin(ExtraKeys), std::end(ExtraKeys));
    return keys;
}

void check(int rc, sqlite3 *db, benchmark::State &state)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        state.SkipWithError(sqlite3_errmsg(db));
}

void bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindOptional(sqlite3_stmt *stmt, int index, const std::optional<QString> &text)
{
    if (text)
        bindText(stmt, index, *text);
    else
        sqlite3_bind_null(stmt, index);
}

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
    if (sqlite3_column_type(stmt, col) == SQLITE_NULL)
        return std::nullopt;
    return columnText(stmt, col);
}

void writeSqlite(const QString &path, const ContentList &items, bool fullSync, benchmark::State &state)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, state);
    if (!fullSync)
        check(sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr), db, state);
    QByteArray create = "CREATE TABLE items(k INTEGER PRIMARY KEY, id TEXT, name TEXT, grp TEXT, url TEXT, logo TEXT, "
                        "epg_id TEXT, flag INTEGER, schema INTEGER";
    for (const char *c : Columns)
        create += QByteArray(", ") + c;
    create += ")";
    check(sqlite3_exec(db, create.constData(), nullptr, nullptr, nullptr), db, state);
    QByteArray insert = "INSERT INTO items VALUES(?" + QByteArray(",?").repeated(9 + ExtraCount - 1) + ")";
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db, insert.constData(), -1, &stmt, nullptr), db, state);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, state);
    for (size_t i = 0; i < items.size(); ++i) {
        const ContentItem &it = *items[i];
        sqlite3_bind_int64(stmt, 1, qint64(i));
        bindText(stmt, 2, it.id);
        bindText(stmt, 3, it.name);
        bindOptional(stmt, 4, it.group);
        bindText(stmt, 5, it.url);
        bindOptional(stmt, 6, it.logo);
        bindOptional(stmt, 7, it.epgId);
        sqlite3_bind_int(stmt, 8, it.flag);
        sqlite3_bind_int(stmt, 9, it.schemaVersion);
        for (int c = 0; c < ExtraCount; ++c)
            bindValue(stmt, 10 + c, it.extra.find(extraKeys()[c]));
        check(sqlite3_step(stmt), db, state);
        sqlite3_reset(stmt);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, state);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

void BM_SqliteInsertAll(benchmark::State &state)
{
    const ContentList &items = catalogue();
    const bool fullSync = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        writeSqlite(dir.filePath(QStringLiteral("catalogue.db")), items, fullSync, state);
    }
    state.counters["items"] = ItemCount;
}

void BM_SqliteReadAll(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("catalogue.db"));
    writeSqlite(path, catalogue(), false, state);
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, state);
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(db, "SELECT * FROM items ORDER BY k", -1, &stmt, nullptr), db, state);
        ContentList items;
        items.reserve(ItemCount);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            auto item = makeContentItem(columnText(stmt, 1), columnText(stmt, 2), columnOptional(stmt, 3),
                                        columnText(stmt, 4), columnOptional(stmt, 5), columnOptional(stmt, 6));
            item->flag = sqlite3_column_int(stmt, 7) != 0;
            item->schemaVersion = sqlite3_column_int(stmt, 8);
            for (int c = 0; c < ExtraCount; ++c) {
                const int col = 9 + c;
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
        sqlite3_close(db);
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

BENCHMARK(BM_BoxPutAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BoxOpenAndDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteInsertAll)->Arg(0)->Arg(1)->ArgName("full_sync")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteReadAll)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

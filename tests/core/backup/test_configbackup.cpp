// The configuration backup file, written from real boxes and restored into others, and the
// clearing of the content cache.
#include "core/files/filedialogs.h"
#include "core/backup/backupjson.h"
#include "core/backup/configbackup.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/profile.h"
#include "core/records/recordadapters.h"
#include "core/records/scheduledrecording.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

#include "box/boxtesthelpers.h"
#include "support/testclock.h"
#include "support/waitfor.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace kelm;
using namespace kelm::test;

namespace {

const QString idA = QStringLiteral("0b7c1e5a-3f2d-4c8e-9a61-5d4f3e2b1a00");
const QString idB = QStringLiteral("7f3e9d21-6c4b-4a8f-b2e1-0c9d8e7f6a55");

// Answers the open and save dialogs with a set path, or cancels when none is set.
class ScriptedDialogs final : public FileDialogs {
public:
    std::optional<QString> answer;
    QString savedTitle, savedName;
    QStringList filters;
    int calls = 0;

    QCoro::Task<std::optional<QString>> pickFile(QStringList nameFilters) override
    {
        ++calls;
        filters = nameFilters;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> pickFolder() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString defaultName, QStringList nameFilters) override
    {
        ++calls;
        savedTitle = title;
        savedName = defaultName;
        filters = nameFilters;
        co_return answer;
    }
};

// One data folder with the boxes a backup reads and writes, open as at start-up.
struct DataFolder {
    QTemporaryDir dir;
    std::unique_ptr<BoxStore> store = std::make_unique<BoxStore>();

    explicit DataFolder(BoxFileFactory files = {})
    {
        if (files)
            store->setFileFactory(std::move(files));
        store->initialise(dir.path());
        EXPECT_TRUE(registerRecordAdapters(*store).ok());
        for (const QString &name : {BoxNames::channels, BoxNames::favorites, BoxNames::settings, BoxNames::schedules,
                                    BoxNames::resume, BoxNames::profiles})
            EXPECT_TRUE(store->open(name).ok());
    }
    Box &box(const QString &name) { return *store->box(name).value(); }
    void put(const QString &name, const BoxKey &key, BoxValue value)
    {
        BoxWrite w = box(name).put(key, std::move(value));
        w.waitForFinished();
        ASSERT_TRUE(w.result().ok());
    }
    void add(const QString &name, BoxValue value)
    {
        BoxWrite w = box(name).add(std::move(value)).second;
        w.waitForFinished();
        ASSERT_TRUE(w.result().ok());
    }
    BoxValue get(const QString &name, const BoxKey &key) { return box(name).get(key).value(); }
    std::vector<std::shared_ptr<Profile>> profiles()
    {
        std::vector<std::shared_ptr<Profile>> out;
        for (const BoxValue &v : box(BoxNames::profiles).values().value())
            out.push_back(std::dynamic_pointer_cast<Profile>(*v.as<BoxValue::RecordPtr>()));
        return out;
    }
    // Everything a restore may touch, to compare before and after.
    QString snapshot()
    {
        QStringList parts;
        for (const QString &name : {BoxNames::favorites, BoxNames::settings, BoxNames::resume}) {
            for (const auto &[k, v] : box(name).toMap().value()) {
                Result<BackupJson> json = toBackupJson(v);
                parts << name + QLatin1Char('/') + k.toText() + QLatin1Char('=')
                             + QString::fromStdString(json ? json->dump() : std::string("?"));
            }
        }
        for (const auto &p : profiles())
            parts << p->id + QLatin1Char('|') + p->name + QLatin1Char('|') + p->password;
        return parts.join(QLatin1Char('\n'));
    }
};

BoxValue::Map downloadJob(BoxValue path, BoxValue fmt, qint64 status = 2)
{
    return {{"id", "j1"},          {"cid", "c1"},       {"name", "Film"},   {"logo", nullptr},
            {"url", "http://x/1"}, {"status", status},  {"progress", 1.0},  {"path", std::move(path)},
            {"error", nullptr},    {"ts", qint64(1700000000000)}, {"size", qint64(-1)}, {"fmt", std::move(fmt)}};
}

// The same job as the JSON of a backup file.
std::string downloadJobJson(const std::string &path, const std::string &fmt, int status)
{
    return R"({"id":"j1","cid":"c1","name":"Film","logo":null,"url":"http://x/1","status":)" + std::to_string(status)
           + R"(,"progress":0.5,"path":)" + path + R"(,"error":null,"ts":1700000000000,"size":-1,"fmt":)" + fmt + "}";
}

// A configuration worth backing up: values of every kind, two accounts, a schedule.
void fill(DataFolder &d)
{
    d.put(BoxNames::favorites, "ids", QStringList{idA + QStringLiteral("_101"), QStringLiteral("m3u-7")});
    d.put(BoxNames::settings, "stream_timeout", qint64(10));
    d.put(BoxNames::settings, "epg_opacity", 0.95);
    d.put(BoxNames::settings, "images_cache_mb", 200.0);
    d.put(BoxNames::settings, "auto_launch", false);
    d.put(BoxNames::settings, "app_language", "en");
    d.put(BoxNames::settings, "hidden_groups_" + idA, QStringList{QStringLiteral("Sport")});
    d.put(BoxNames::settings, "active_profile_ids", QStringList{idA, idB});
    d.put(BoxNames::settings, "key_mapping", BoxValue::Map{{"AppAction.up", qint64(4294968068)}});
    const QString dlPath = QDir::toNativeSeparators(QStringLiteral("/home/u/Documents/KELM_Downloads/DL_Film_20250101_120000.mkv"));
    d.put(BoxNames::settings, "downloads_list", BoxValue::List{BoxValue(downloadJob(dlPath, "mkv"))});
    d.put(BoxNames::resume, idA + QStringLiteral("_101"),
          BoxValue::Map{{"seconds", 61.5}, {"total", 3600.0}, {"ts", qint64(1700000000000)}});
    d.put(BoxNames::resume, "m3u-7", -1.0);
    d.add(BoxNames::profiles, std::make_shared<Profile>(idA, "Maison", "http://srv:8080", "bob", " p@ss ",
                                                        std::nullopt, QStringLiteral("http://srv/xmltv.php")));
    d.add(BoxNames::profiles, std::make_shared<Profile>(idB, "Liste", "", "", "", QStringLiteral("http://l/a.m3u")));
    auto schedule = std::make_shared<ScheduledRecording>();
    schedule->id = QStringLiteral("s1");
    schedule->channelName = QStringLiteral("TF1");
    schedule->channelUrl = QStringLiteral("http://x/tf1");
    schedule->start = BoxDateTime{1738332309123, true};
    schedule->end = BoxDateTime{1738335909123, true};
    schedule->isActive = true;
    d.add(BoxNames::schedules, schedule);
}

BackupJson decodeFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray json = QByteArray::fromBase64(f.readAll());
    return BackupJson::parse(json.toStdString());
}

struct ConfigBackupTest : ::testing::Test {
    DataFolder source;
    QTemporaryDir files;
    TestClock clock;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();

    Result<bool> exportTo(DataFolder &d, std::optional<QString> path)
    {
        dialogs->answer = std::move(path);
        return runTask(exportConfiguration(d.store.get(), dialogs, clock));
    }
    Result<bool> importFrom(DataFolder &d, std::optional<QString> path, RestoreChecks extra = {})
    {
        dialogs->answer = std::move(path);
        return runTask(importConfiguration(d.store.get(), dialogs, std::move(extra)));
    }
    QString writeFile(const QString &name, const QByteArray &content)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
};

TEST_F(ConfigBackupTest, BackupFromOneDataFolderRestoresIntoAnEmptyOne)
{
    fill(source);
    clock.setNowMs(QDateTime(QDate(2025, 1, 31), QTime(14, 5, 9, 123)).toMSecsSinceEpoch());
    Result<bool> exported = exportTo(source, files.filePath(QStringLiteral("backup.IPTV")));
    ASSERT_TRUE(exported.ok()) << exported.errorMessage().toStdString();
    EXPECT_TRUE(*exported);
    EXPECT_EQ(dialogs->savedTitle, QStringLiteral("Sauvegarder la configuration"));
    EXPECT_EQ(dialogs->savedName, QStringLiteral("IPTV_Backup_20250131_1405.iptv"));

    // One line of Base64, written to the typed name with ".iptv" added.
    const QString written = files.filePath(QStringLiteral("backup.IPTV.iptv"));
    QFile raw(written);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray content = raw.readAll();
    EXPECT_FALSE(content.contains('\n'));
    EXPECT_FALSE(content.contains(' '));

    const BackupJson root = decodeFile(written);
    std::vector<std::string> members;
    for (const auto &[k, v] : root.items())
        members.push_back(k);
    EXPECT_EQ(members, (std::vector<std::string>{"version", "date", "favorites", "settings", "resume", "profiles",
                                                 "schedules"}));
    EXPECT_EQ(root["date"], "2025-01-31T14:05:09.123");
    // Kinds survive the text: 0.95 and 200.0 as reals, 10 as a whole number.
    const std::string settingsText = root["settings"].dump();
    EXPECT_NE(settingsText.find("\"images_cache_mb\":200.0"), std::string::npos) << settingsText;
    EXPECT_NE(settingsText.find("\"stream_timeout\":10}"), std::string::npos) << settingsText;
    EXPECT_EQ(root["profiles"][0].dump(),
              R"({"name":"Maison","host":"http://srv:8080","username":"bob","password":" p@ss ","m3uUrl":null,)"
              R"("epgUrl":"http://srv/xmltv.php","id":")" + idA.toStdString() + R"("})");
    EXPECT_EQ(root["schedules"].dump(), R"([{"channelName":"TF1","channelUrl":"http://x/tf1",)"
                                        R"("start":"2025-01-31T14:05:09.123Z","end":"2025-01-31T15:05:09.123Z",)"
                                        R"("isActive":true}])");

    DataFolder target;
    Result<bool> restored = importFrom(target, written);
    ASSERT_TRUE(restored.ok()) << restored.errorMessage().toStdString();
    EXPECT_TRUE(*restored);
    EXPECT_EQ(target.snapshot(), source.snapshot());
    EXPECT_TRUE(target.get(BoxNames::settings, "epg_opacity").isDouble());
    EXPECT_TRUE(target.get(BoxNames::settings, "images_cache_mb").isDouble());
    EXPECT_TRUE(target.get(BoxNames::settings, "stream_timeout").isInt());
    // Accounts keep their ids, so hidden groups, favourites and resume positions still match.
    ASSERT_EQ(target.profiles().size(), 2u);
    EXPECT_EQ(target.profiles()[0]->id, idA);
    EXPECT_EQ(target.profiles()[1]->m3uUrl, QStringLiteral("http://l/a.m3u"));
    EXPECT_FALSE(target.profiles()[1]->epgUrl.has_value());
    // Typed settings read the restored values back.
    const Settings settings(target.store.get());
    EXPECT_EQ(settings.read(SettingsKeys::streamTimeout).value(), 10);
    EXPECT_EQ(settings.read(SettingsKeys::hiddenGroups(idA)).value(), QStringList{QStringLiteral("Sport")});
    EXPECT_EQ(settings.read(SettingsKeys::downloadsList).value()->size(), 1u);
    // Scheduled recordings are written but never restored.
    EXPECT_EQ(target.box(BoxNames::schedules).length().value(), 0);
}

TEST_F(ConfigBackupTest, EmptyConfigurationAndCancelledDialog)
{
    Result<bool> cancelled = exportTo(source, std::nullopt);
    ASSERT_TRUE(cancelled.ok());
    EXPECT_FALSE(*cancelled);
    EXPECT_TRUE(QDir(files.path()).isEmpty());

    source.put(BoxNames::settings, "app_language", "fr");
    const QString path = files.filePath(QStringLiteral("b.json"));
    ASSERT_TRUE(exportTo(source, path).ok());
    const BackupJson root = decodeFile(path); // ".json" stays as chosen
    EXPECT_EQ(root["favorites"].dump(), "[]");
    EXPECT_EQ(root["settings"].dump(), R"({"app_language":"fr"})");
    EXPECT_EQ(root["resume"].dump(), "{}");
    EXPECT_EQ(root["profiles"].dump(), "[]");
    EXPECT_EQ(root["schedules"].dump(), "[]");

    const QString before = source.snapshot();
    Result<bool> notOpened = importFrom(source, std::nullopt);
    ASSERT_TRUE(notOpened.ok());
    EXPECT_FALSE(*notOpened);
    EXPECT_EQ(source.snapshot(), before);
}

TEST_F(ConfigBackupTest, PartialAndOlderFilesRestoreWhatTheyHold)
{
    fill(source);
    // A plain JSON file with only favourites changes only the favourites.
    ASSERT_TRUE(importFrom(source, writeFile("fav.json", R"({"favorites":["x","y"]})")).ok());
    EXPECT_EQ(source.get(BoxNames::favorites, "ids").toTextList(), (QStringList{"x", "y"}));
    EXPECT_EQ(source.profiles().size(), 2u);
    EXPECT_EQ(source.get(BoxNames::settings, "app_language").toText(), QStringLiteral("en"));

    // A file from before accounts kept their ids: new UUIDs; settings merge over the stored ones.
    const QByteArray older = R"({"version":1,"settings":{"stream_timeout":15},"profiles":[)"
                             R"({"name":"Old","host":"h","username":"u","password":"p","m3uUrl":null,"epgUrl":null}]})";
    Result<bool> restored = importFrom(source, writeFile("old.iptv", older.toBase64()));
    ASSERT_TRUE(restored.ok()) << restored.errorMessage().toStdString();
    ASSERT_EQ(source.profiles().size(), 1u);
    EXPECT_EQ(source.profiles()[0]->name, QStringLiteral("Old"));
    EXPECT_NE(source.profiles()[0]->id, idA);
    EXPECT_EQ(source.profiles()[0]->id.size(), 36);
    EXPECT_EQ(source.get(BoxNames::settings, "stream_timeout").toInt(), 15);
    EXPECT_EQ(source.get(BoxNames::settings, "app_language").toText(), QStringLiteral("en"));

    // An empty account list leaves no account.
    ASSERT_TRUE(importFrom(source, writeFile("none.json", R"({"profiles":[]})")).ok());
    EXPECT_TRUE(source.profiles().empty());
}

// Each file is refused whole: nothing of it is written, whichever member is at fault.
TEST_F(ConfigBackupTest, BadFilesAreRefusedWholeWithTheReason)
{
    fill(source);
    const QString before = source.snapshot();
    const std::string good = R"("favorites":["new"],"settings":{"app_language":"es"},)";
    const std::string uuid = idA.toStdString();
    struct Case {
        const char *name;
        QByteArray content;
        const char *reason;
        // Base64 of bytes that are not UTF-8 is no backup: the file's own text is then read.
        const char *base64Reason = nullptr;
    };
    const auto json = [&](const std::string &tail) { return QByteArray::fromStdString("{" + good + tail + "}"); };
    const Case cases[] = {
        {"not json", "favorites: everything", "ni une sauvegarde"},
        {"array", "[1,2]", "pas un objet"},
        {"not utf-8", QByteArray("{\"favorites\":[\"\xff\"]}"), "UTF-8", "ni une sauvegarde"},
        {"favourite not text", json(R"("resume":{}, "favorites":[1])"), "favorites"},
        {"real under an integer key", json(R"("resume":{"x":{"seconds":1.0,"total":2.0,"ts":3}}, "profiles":[], "settings":{"stream_timeout":10.0})"), "stream_timeout"},
        {"text under a real key", json(R"("resume":{}, "settings":{"epg_opacity":"x"})"), "epg_opacity"},
        {"malformed key", json(R"("resume":{}, "settings":{"a/../b":1})"), "mal formée"},
        {"per-profile key of no profile", json(R"("resume":{}, "settings":{"hidden_groups_abc":[]})"), "hidden_groups_"},
        {"unknown job status", QByteArray::fromStdString("{\"settings\":{\"downloads_list\":[" + downloadJobJson("\"/d/DL_a.mp4\"", "\"mp4\"", 7) + "]}}"), "status"},
        {"job file outside downloads", QByteArray::fromStdString("{\"settings\":{\"downloads_list\":[" + downloadJobJson("\"/home/u/.bashrc\"", "\"mp4\"", 2) + "]}}"), "path"},
        {"relative job file", QByteArray::fromStdString("{\"settings\":{\"downloads_list\":[" + downloadJobJson("\"../DL_a.mp4\"", "\"mp4\"", 2) + "]}}"), "path"},
        {"format with a path", QByteArray::fromStdString("{\"settings\":{\"downloads_list\":[" + downloadJobJson("null", "\"mp4/../../x\"", 0) + "]}}"), "fmt"},
        {"update manifest not text", json(R"("settings":{"last_update_info":{"version":"9"}})"), "last_update_info"},
        {"resume not a position", json(R"("resume":{"a":"later"})"), "resume.a"},
        {"account without password", json(R"("profiles":[{"name":"n","host":"h","username":"u"}])"), "password"},
        {"account id not a UUID", json(R"("profiles":[{"name":"n","host":"","username":"","password":"","id":"../x"}])"), "UUID"},
        {"account id twice", json(R"("profiles":[{"name":"a","host":"","username":"","password":"","id":")" + uuid + R"("},)"
                                  R"({"name":"b","host":"","username":"","password":"","id":")" + uuid + R"("}])"), "déjà"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool base64 : {false, true}) {
            const QByteArray content = base64 ? c.content.toBase64() : c.content;
            const char *reason = base64 && c.base64Reason ? c.base64Reason : c.reason;
            Result<bool> r = importFrom(source, writeFile(QStringLiteral("bad.iptv"), content));
            ASSERT_FALSE(r.ok());
            EXPECT_TRUE(r.errorMessage().startsWith(QStringLiteral("Fichier corrompu ou invalide: ")));
            EXPECT_TRUE(r.errorMessage().contains(QString::fromUtf8(reason))) << r.errorMessage().toStdString();
            EXPECT_EQ(source.snapshot(), before);
        }
    }
}

TEST_F(ConfigBackupTest, OtherAreasCheckTheirOwnKeys)
{
    RestoreChecks extra;
    extra.insert(QStringLiteral("parental_pin"), [](const BoxValue &v) -> Result<void> {
        if (v.toText().size() != 4)
            return makeError(QStringLiteral("code à 4 chiffres attendu"));
        return {};
    });
    Result<bool> refused = importFrom(source, writeFile("pin.json", R"({"settings":{"parental_pin":"12"}})"), extra);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.errorMessage().contains(QStringLiteral("settings.parental_pin: code à 4 chiffres attendu")));
    EXPECT_TRUE(importFrom(source, writeFile("pin.json", R"({"settings":{"parental_pin":"1234"}})"), extra).ok());
    EXPECT_EQ(source.get(BoxNames::settings, "parental_pin").toText(), QStringLiteral("1234"));
}

TEST_F(ConfigBackupTest, AccountsThatCannotBeWrittenLeaveTheStoredOnesInPlace)
{
    auto control = std::make_shared<FailureControl>();
    DataFolder d([control] { return std::make_unique<FailingBoxFile>(control); });
    d.add(BoxNames::profiles, std::make_shared<Profile>(idA, "Un", "h", "u", "p"));
    const QString file = writeFile("new.json", R"({"profiles":[{"name":"Deux","host":"","username":"","password":""}]})");

    control->failWrites = 1; // the new accounts do not reach the file
    Result<bool> r = importFrom(d, file);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.errorMessage().startsWith(QStringLiteral("Fichier corrompu ou invalide: ")));
    ASSERT_EQ(d.profiles().size(), 1u);
    EXPECT_EQ(d.profiles()[0]->id, idA);
    EXPECT_EQ(d.profiles()[0]->name, QStringLiteral("Un"));

    // As the next start reads them.
    d.store->closeAll();
    ASSERT_TRUE(d.store->open(BoxNames::profiles).ok());
    ASSERT_EQ(d.profiles().size(), 1u);
    EXPECT_EQ(d.profiles()[0]->name, QStringLiteral("Un"));
}

TEST(ConfigBackupNames, TargetPathsAndDates)
{
    const std::pair<const char *, const char *> paths[] = {
        {"/d/backup", "/d/backup.iptv"},       {"/d/backup.iptv", "/d/backup.iptv"},
        {"/d/backup.json", "/d/backup.json"},  {"/d/backup.IPTV", "/d/backup.IPTV.iptv"},
        {"/d/backup.txt", "/d/backup.txt.iptv"},
    };
    for (const auto &[chosen, target] : paths)
        EXPECT_EQ(backupTargetPath(QString::fromUtf8(chosen)), QString::fromUtf8(target)) << chosen;
    const QDateTime t(QDate(2025, 1, 31), QTime(9, 5, 0, 7));
    EXPECT_EQ(backupDateText(t), QStringLiteral("2025-01-31T09:05:00.007"));
    EXPECT_EQ(defaultBackupFileName(t), QStringLiteral("IPTV_Backup_20250131_0905.iptv"));
}

TEST(ContentCache, ClearingKeepsEverythingButTheCatalogue)
{
    DataFolder d;
    fill(d);
    d.add(BoxNames::channels, BoxValue(QStringLiteral("item")));
    d.put(BoxNames::settings, "last_loaded_profile_id", idA);
    d.put(BoxNames::settings, "last_epg_update", qint64(1700000000000));
    const QString other = QStringLiteral("4d2c0f9e-8b7a-4e6d-a5c4-b3a291807f6e");
    for (const QString &id : {idA, other}) {
        Box *cache = d.store->open(QStringLiteral("storage_profile_") + id).value();
        BoxWrite w = cache->add(BoxValue(QStringLiteral("x"))).second;
        w.waitForFinished();
    }
    ASSERT_TRUE(d.store->box(QStringLiteral("storage_profile_") + idA).value()->close().ok());
    const QString favouritesBefore = d.get(BoxNames::favorites, "ids").toTextList().join(',');

    // idB never had a cache box; the other account's box is not named and stays.
    Result<void> cleared = runTask(clearContentCache(d.store.get(), {idA, idB}));
    ASSERT_TRUE(cleared.ok()) << cleared.errorMessage().toStdString();
    EXPECT_EQ(d.box(BoxNames::channels).length().value(), 0);
    EXPECT_TRUE(d.box(BoxNames::channels).isOpen());
    EXPECT_FALSE(d.store->exists(QStringLiteral("storage_profile_") + idA));
    EXPECT_TRUE(d.store->exists(QStringLiteral("storage_profile_") + other));
    EXPECT_FALSE(d.box(BoxNames::settings).containsKey("last_loaded_profile_id").value());
    EXPECT_FALSE(d.box(BoxNames::settings).containsKey("last_epg_update").value());
    EXPECT_EQ(d.get(BoxNames::settings, "app_language").toText(), QStringLiteral("en"));
    EXPECT_EQ(d.get(BoxNames::favorites, "ids").toTextList().join(','), favouritesBefore);
    EXPECT_EQ(d.profiles().size(), 2u);
    EXPECT_EQ(d.box(BoxNames::resume).length().value(), 2);
}

} // namespace

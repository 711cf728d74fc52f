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
#include "core/parental/parentalpin.h"
#include "core/settings/downloadfolder.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

#include "box/boxtesthelpers.h"
#include "support/tempdatafolder.h"
#include "support/testclock.h"
#include "support/uistall.h"
#include "support/waitfor.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

#include <gtest/gtest.h>

#include <memory>

using namespace kelm;
using namespace kelm::test;

namespace {

// Exports a configuration to a file and imports files into data folders, then compares what the
// boxes hold before and after. DataFolder opens a set of boxes, fill() puts values of many kinds
// in them, and the fixture's exportTo() and importFrom() set the dialog answer and run the task to
// its end. The raw file is decoded separately, so the written format is checked apart from the
// reading code. Further tests cover refused files, settings a file may not change, large files,
// failed writes and a process killed during the restore. The last ones check the restore rules,
// the file names and the clearing of the content cache.
const QString idA = QStringLiteral("0b7c1e5a-3f2d-4c8e-9a61-5d4f3e2b1a00");
const QString idB = QStringLiteral("7f3e9d21-6c4b-4a8f-b2e1-0c9d8e7f6a55");

// Answers the open and save dialogs with a set path, or cancels when none is set.
class ScriptedDialogs final : public FileDialogs {
public:
    // Shared by the open and the save dialog, and kept until it is set again. Nothing stands for a
    // dialog the user closed.
    std::optional<QString> answer;
    QString savedTitle, savedName;
    QStringList filters;
    int calls = 0;

    // Returns without waiting for anything, so the task under test goes straight on as if the user
    // had answered at once.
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
    // Declared before the store, so that it is destroyed after it: the box files are closed before
    // their folder is removed. With a folder given to the constructor it stays unused.
    QTemporaryDir dir;
    std::unique_ptr<BoxStore> store = std::make_unique<BoxStore>();

    // In a folder of its own, or in `folder`.
    explicit DataFolder(BoxFileFactory files = {}, const QString &folder = {})
    {
        // The factory has to be in place before the first box is opened, because it makes the
        // files the boxes write through.
        if (files)
            store->setFileFactory(std::move(files));
        store->initialise(folder.isEmpty() ? dir.path() : folder);
        // Accounts and schedules are stored as records, so their adapters are registered before
        // the boxes that hold them are opened. EXPECT is used because a fatal ASSERT cannot return
        // from a constructor.
        EXPECT_TRUE(registerRecordAdapters(*store).ok());
        for (const QString &name : {BoxNames::channels, BoxNames::favorites, BoxNames::settings, BoxNames::schedules,
                                    BoxNames::resume, BoxNames::profiles})
            EXPECT_TRUE(store->open(name).ok());
    }
    Box &box(const QString &name) { return *store->box(name).value(); }
    // Waits until the write is done and checks its result, so what a test stores is settled before
    // an import or a reopening looks at it.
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
    // Accounts in the order of the box. A record of another type would come out as a null pointer.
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
        // Schedules and channels are left out, since no restore here is expected to bring them.
        // The entries are joined in the order of the box, so a changed order shows as a difference
        // too.
        for (const QString &name : {BoxNames::favorites, BoxNames::settings, BoxNames::resume}) {
            for (const auto &[k, v] : box(name).toMap().value()) {
                // Settings that are not exported exist in the source and not in the target, so
                // with them a faithful restore would still compare as different.
                if (name == BoxNames::settings && !isExportedSetting(k.toText()))
                    continue;
                // The JSON text keeps the kind of a number apart: 200 and 200.0 give different
                // lines, so a real that came back as a whole number is noticed.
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

// The default status 2 is the one the tests use for a finished job, and 0 for one without a file
// yet. The path may be null.
BoxValue::Map downloadJob(BoxValue path, BoxValue fmt, qint64 status = 2)
{
    return {{"id", "j1"},          {"cid", "c1"},       {"name", "Film"},   {"logo", nullptr},
            {"url", "http://x/1"}, {"status", status},  {"progress", 1.0},  {"path", std::move(path)},
            {"error", nullptr},    {"ts", qint64(1700000000000)}, {"size", qint64(-1)}, {"fmt", std::move(fmt)}};
}

// The same job as the JSON of a backup file.
std::string downloadJobJson(const std::string &path, const std::string &fmt, int status)
{
    // The path and the format are pasted in as they are, so the caller passes finished JSON: a
    // text with its quotes, or null.
    return R"({"id":"j1","cid":"c1","name":"Film","logo":null,"url":"http://x/1","status":)" + std::to_string(status)
           + R"(,"progress":0.5,"path":)" + path + R"(,"error":null,"ts":1700000000000,"size":-1,"fmt":)" + fmt + "}";
}

// A configuration worth backing up: values of every kind, two accounts, a schedule.
void fill(DataFolder &d)
{
    d.put(BoxNames::favorites, "ids", QStringList{idA + QStringLiteral("_101"), QStringLiteral("m3u-7")});
    d.put(BoxNames::settings, "stream_timeout", qint64(10));
    d.put(BoxNames::settings, "epg_opacity", 0.95);
    // A real with no fraction, the one most easily turned into a whole number on the way through
    // text.
    d.put(BoxNames::settings, "images_cache_mb", 200.0);
    d.put(BoxNames::settings, "auto_launch", false);
    d.put(BoxNames::settings, "app_language", "en");
    d.put(BoxNames::settings, "hidden_groups_" + idA, QStringList{QStringLiteral("Sport")});
    d.put(BoxNames::settings, "active_profile_ids", QStringList{idA, idB});
    // The key code is 772 above 2^32 (4294967296), so it survives only if whole numbers keep 64
    // bits all the way.
    d.put(BoxNames::settings, "key_mapping", BoxValue::Map{{"AppAction.up", qint64(4294968068)}});
    // A finished download in this device's download folder (Documents/KELM_Downloads).
    const QString dlPath = downloadFolderFor(QString()) + QStringLiteral("/DL_Film_20250101_120000.mkv");
    d.put(BoxNames::settings, "downloads_list", BoxValue::List{BoxValue(downloadJob(dlPath, "mkv"))});
    // The deployment's own and this device's own: they stay out of the file.
    d.put(BoxNames::settings, "update_host", "updates.kelm.test");
    d.put(BoxNames::settings, "update_publisher", "Kelm Media");
    d.put(BoxNames::settings, "tmdb_api_key", "k-123");
    d.put(BoxNames::settings, "parental_wrong_pins", qint64(3));
    // Resume positions come in two forms, a map with position and total, and a bare number as on
    // the line after; both have to pass the restore's checks.
    d.put(BoxNames::resume, idA + QStringLiteral("_101"),
          BoxValue::Map{{"seconds", 61.5}, {"total", 3600.0}, {"ts", qint64(1700000000000)}});
    d.put(BoxNames::resume, "m3u-7", -1.0);
    // The spaces around the password are part of it and have to come back untrimmed. This account
    // has no list address and the next has no server, so both kinds of absent value are covered.
    d.add(BoxNames::profiles, std::make_shared<Profile>(idA, "Maison", "http://srv:8080", "bob", " p@ss ",
                                                        std::nullopt, QStringLiteral("http://srv/xmltv.php")));
    d.add(BoxNames::profiles, std::make_shared<Profile>(idB, "Liste", "", "", "", QStringLiteral("http://l/a.m3u")));
    auto schedule = std::make_shared<ScheduledRecording>();
    schedule->id = QStringLiteral("s1");
    schedule->channelName = QStringLiteral("TF1");
    schedule->channelUrl = QStringLiteral("http://x/tf1");
    // The times are UTC milliseconds: 1738332309123 is 2025-01-31T14:05:09.123Z, and the end is
    // 3600000 ms, one hour, later.
    schedule->start = BoxDateTime{1738332309123, true};
    schedule->end = BoxDateTime{1738335909123, true};
    schedule->isActive = true;
    d.add(BoxNames::schedules, schedule);
}

BackupJson decodeFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // fromBase64 skips characters outside its alphabet, so line breaks or spaces in the file would
    // go unnoticed here. They are looked for in the raw content instead.
    const QByteArray json = QByteArray::fromBase64(f.readAll());
    return BackupJson::parse(json.toStdString());
}

// Answers the restore's folder question the same way each time, and remembers what it asked.
struct FolderAnswers {
    // Three answers: true takes the file's folders, false keeps those of this device, nothing
    // gives the restore up.
    std::optional<bool> answer = false;
    // The list of the last question only; the counter beside it grows over all imports of a test.
    std::vector<RestoredFolder> asked;
    int questions = 0;
};

// The answers and the folders are parameters taken by value, so they live in the coroutine's own
// frame. A coroutine lambda would instead read its captures from the lambda object, which may be
// gone by the time it runs on.
QCoro::Task<std::optional<bool>> answerFolders(std::shared_ptr<FolderAnswers> answers, std::vector<RestoredFolder> folders)
{
    ++answers->questions;
    answers->asked = std::move(folders);
    co_return answers->answer;
}

struct ConfigBackupTest : ::testing::Test {
    TempDataFolder env; // HOME and Documents, so the download folder is the test's own
    DataFolder source;
    QTemporaryDir files;
    TestClock clock;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<FolderAnswers> folders = std::make_shared<FolderAnswers>();

    // True when a file was written, false when the dialog was cancelled, an error otherwise.
    // runTask turns the event loop until the task ends.
    Result<bool> exportTo(DataFolder &d, std::optional<QString> path)
    {
        dialogs->answer = std::move(path);
        return runTask(exportConfiguration(d.store.get(), dialogs, clock));
    }
    // Three outcomes to tell apart: an error for a refused file, a value that is empty when the
    // user gave up, and a report when the restore went through.
    Result<std::optional<RestoreReport>> importFrom(DataFolder &d, std::optional<QString> path)
    {
        dialogs->answer = std::move(path);
        RestoreFolderQuestion ask = [answers = folders](std::vector<RestoredFolder> asked) {
            return answerFolders(answers, std::move(asked));
        };
        return runTask(importConfiguration(d.store.get(), dialogs, std::move(ask)));
    }
    // The file is closed when it goes out of scope at the return, so its content is complete on
    // disk before an import opens it.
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
    // Built from local date and time, so the expected name and date read 14:05 whatever time zone
    // the test runs in.
    clock.setNowMs(QDateTime(QDate(2025, 1, 31), QTime(14, 5, 9, 123)).toMSecsSinceEpoch());
    // The ending is compared with its case: ".IPTV" does not count as ".iptv", so the target
    // becomes "backup.IPTV.iptv".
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

    // The parsed object keeps the order of the file, so the list below checks the order of the
    // parts as well as their names.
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
    // The brace after the 10 excludes "10.0", and makes this the last member of its object
    // although fill() stored it first.
    EXPECT_NE(settingsText.find("\"stream_timeout\":10}"), std::string::npos) << settingsText;
    // The exact text is compared: absent values are written as null rather than left out, the id
    // comes last and the password keeps its spaces.
    EXPECT_EQ(root["profiles"][0].dump(),
              R"({"name":"Maison","host":"http://srv:8080","username":"bob","password":" p@ss ","m3uUrl":null,)"
              R"("epgUrl":"http://srv/xmltv.php","id":")" + idA.toStdString() + R"("})");
    // The schedule's times carry a Z for UTC, unlike the local date at the top of the file, and
    // its id "s1" is not written.
    EXPECT_EQ(root["schedules"].dump(), R"([{"channelName":"TF1","channelUrl":"http://x/tf1",)"
                                        R"("start":"2025-01-31T14:05:09.123Z","end":"2025-01-31T15:05:09.123Z",)"
                                        R"("isActive":true}])");

    // The deployment's settings and this device's own stay out of a file people share.
    for (const char *key : {"update_host", "update_publisher", "tmdb_api_key", "parental_wrong_pins"})
        EXPECT_FALSE(root["settings"].contains(key)) << key;

    DataFolder target;
    auto restored = importFrom(target, written);
    ASSERT_TRUE(restored.ok()) << restored.errorMessage().toStdString();
    ASSERT_TRUE(restored->has_value());
    EXPECT_EQ(restoreMessage(**restored, QStringLiteral("fr")), QStringLiteral("OK")) << "nothing left out";
    // The file names no folder setting, so there is nothing to ask the user about.
    EXPECT_EQ(folders->questions, 0);
    // Compares the favourites, the exported settings, the resume positions and the accounts in one
    // go; the checks after it cover the points a snapshot does not.
    EXPECT_EQ(target.snapshot(), source.snapshot());
    EXPECT_FALSE(target.box(BoxNames::settings).containsKey("update_host").value());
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
    // Reads through the typed keys as the app would, so a value that was stored in the wrong kind
    // would fail here even if its text looked right.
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
    // Cancelling is a success with the value false, not an error, and leaves no file behind.
    EXPECT_FALSE(*cancelled);
    EXPECT_TRUE(QDir(files.path()).isEmpty());

    source.put(BoxNames::settings, "app_language", "fr");
    const QString path = files.filePath(QStringLiteral("b.json"));
    ASSERT_TRUE(exportTo(source, path).ok());
    const BackupJson root = decodeFile(path); // ".json" stays as chosen
    EXPECT_EQ(root["favorites"].dump(), "[]");
    // Parts without content are still written, as empty lists or objects, so a file always has the
    // same members.
    EXPECT_EQ(root["settings"].dump(), R"({"app_language":"fr"})");
    EXPECT_EQ(root["resume"].dump(), "{}");
    EXPECT_EQ(root["profiles"].dump(), "[]");
    EXPECT_EQ(root["schedules"].dump(), "[]");

    const QString before = source.snapshot();
    auto notOpened = importFrom(source, std::nullopt);
    ASSERT_TRUE(notOpened.ok());
    EXPECT_FALSE(notOpened->has_value());
    EXPECT_EQ(source.snapshot(), before);
}

TEST_F(ConfigBackupTest, PartialAndOlderFilesRestoreWhatTheyHold)
{
    fill(source);
    // A plain JSON file with only favourites changes only the favourites.
    ASSERT_TRUE(importFrom(source, writeFile("fav.json", R"({"favorites":["x","y"]})")).ok());
    // The stored list is replaced, not extended: the ids from fill() are gone.
    EXPECT_EQ(source.get(BoxNames::favorites, "ids").toTextList(), (QStringList{"x", "y"}));
    // A part the file does not mention is left alone, which differs from an empty list: that one,
    // at the end of this test, removes the accounts.
    EXPECT_EQ(source.profiles().size(), 2u);
    EXPECT_EQ(source.get(BoxNames::settings, "app_language").toText(), QStringLiteral("en"));

    // A file from before accounts kept their ids: new UUIDs; settings merge over the stored ones.
    const QByteArray older = R"({"version":1,"settings":{"stream_timeout":15},"profiles":[)"
                             R"({"name":"Old","host":"h","username":"u","password":"p","m3uUrl":null,"epgUrl":null}]})";
    // This file is Base64 while the one before was plain JSON; both forms are accepted.
    auto restored = importFrom(source, writeFile("old.iptv", older.toBase64()));
    ASSERT_TRUE(restored.ok()) << restored.errorMessage().toStdString();
    ASSERT_EQ(source.profiles().size(), 1u);
    EXPECT_EQ(source.profiles()[0]->name, QStringLiteral("Old"));
    EXPECT_NE(source.profiles()[0]->id, idA);
    // Thirty-two hexadecimal digits and four hyphens make 36, so the new id is written without
    // braces.
    EXPECT_EQ(source.profiles()[0]->id.size(), 36);
    EXPECT_EQ(source.get(BoxNames::settings, "stream_timeout").toInt(), 15);
    // The older file has no language, so the stored one stays: settings are merged key by key,
    // while accounts are replaced as a whole.
    EXPECT_EQ(source.get(BoxNames::settings, "app_language").toText(), QStringLiteral("en"));

    // An empty account list leaves no account.
    ASSERT_TRUE(importFrom(source, writeFile("none.json", R"({"profiles":[]})")).ok());
    EXPECT_TRUE(source.profiles().empty());
}

// Each file is refused whole: nothing of it is written, whichever member is at fault.
TEST_F(ConfigBackupTest, BadFilesAreRefusedWholeWithTheReason)
{
    fill(source);
    // Taken once, as no case may change anything; each is compared with the state before the
    // first.
    const QString before = source.snapshot();
    // A valid start that each case completes; a case names no member of it again.
    const std::string good = R"("favorites":["new"],)";
    const std::string uuid = idA.toStdString();
    struct Case {
        const char *name;
        QByteArray content;
        const char *reason;
        // Base64 of bytes that are not UTF-8 is no backup: the file's own text is then read.
        const char *base64Reason = nullptr;
    };
    const auto json = [&](const std::string &tail) { return QByteArray::fromStdString("{" + good + tail + "}"); };
    // A digest in the regular form in which only the second field, between the first two "$", is
    // replaced by 1000000. It is refused for that number and not for its shape.
    const QString costlyDigest = [] {
        QStringList parts = digestParentalPin(QStringLiteral("1234")).split(u'$');
        parts[1] = QStringLiteral("1000000");
        return parts.join(u'$');
    }();
    // Each content has one thing wrong, so the reason can be matched. The brackets of the deep
    // nesting are balanced, 40 of each, so only the depth can be refused. insert(1, …) puts a
    // second "path" right behind the opening brace of the job, ahead of the regular one.
    const Case cases[] = {
        {"not json", "favorites: everything", "ni une sauvegarde"},
        {"array", "[1,2]", "pas un objet"},
        {"not utf-8", QByteArray("{\"favorites\":[\"\xff\"]}"), "UTF-8", "ni une sauvegarde"},
        {"favourite not text", R"({"resume":{}, "favorites":[1]})", "favorites"},
        {"real under an integer key", json(R"("resume":{"x":{"seconds":1.0,"total":2.0,"ts":3}}, "profiles":[], "settings":{"stream_timeout":10.0})"), "stream_timeout"},
        {"text under a real key", json(R"("resume":{}, "settings":{"epg_opacity":"x"})"), "epg_opacity"},
        {"text beyond any sane length", json(R"("settings":{"m3u_url":")" + std::string(9000, 'x') + R"("})"), "m3u_url: texte trop long"},
        // A key twice anywhere: the checks and the writes could each take a different one.
        {"one key twice", json(R"("settings":{"app_language":"fr","app_language":"en"})"), "en double"},
        {"an account's id twice", json(R"("profiles":[{"name":"n","host":"","username":"","password":"","id":"../x","id":")" + uuid + R"("}])"), "en double"},
        {"a job's file twice", QByteArray::fromStdString("{\"settings\":{\"downloads_list\":[" + downloadJobJson("\"/d/DL_a.mp4\"", "\"mp4\"", 0).insert(1, "\"path\":\"/etc/passwd\",") + "]}}"), "en double"},
        {"a part of the backup twice", json(R"("favorites":["x"])"), "en double"},
        {"nesting beyond reason", json(R"("settings":{"key_mapping":)" + std::string(40, '[') + std::string(40, ']') + "}"), "imbrication"},
        {"unknown job status", QByteArray::fromStdString("{\"settings\":{\"downloads_list\":[" + downloadJobJson("\"/d/DL_a.mp4\"", "\"mp4\"", 7) + "]}}"), "status"},
        {"format with a path", QByteArray::fromStdString("{\"settings\":{\"downloads_list\":[" + downloadJobJson("null", "\"mp4/../../x\"", 0) + "]}}"), "fmt"},
        {"a PIN the lock can never open", json(R"("settings":{"parental_pin":"12"})"), "parental_pin"},
        {"a PIN digest that stalls every check", json(R"("settings":{"parental_pin":")" + costlyDigest.toStdString() + R"("})"), "parental_pin"},
        {"lock switch not a truth value", json(R"("settings":{"parental_active":"yes"})"), "parental_active"},
        {"resume not a position", json(R"("resume":{"a":"later"})"), "resume.a"},
        {"account without password", json(R"("profiles":[{"name":"n","host":"h","username":"u"}])"), "password"},
        {"account id not a UUID", json(R"("profiles":[{"name":"n","host":"","username":"","password":"","id":"../x"}])"), "UUID"},
        {"account id twice", json(R"("profiles":[{"name":"a","host":"","username":"","password":"","id":")" + uuid + R"("},)"
                                  R"({"name":"b","host":"","username":"","password":"","id":")" + uuid + R"("}])"), "déjà"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every content is tried as plain text and as Base64, since both ways have to end in the
        // same checks.
        for (const bool base64 : {false, true}) {
            const QByteArray content = base64 ? c.content.toBase64() : c.content;
            // Only the case with bad UTF-8 has two reasons: read plainly its bytes are the
            // problem, but as Base64 the decoded bytes are given up and the outer text is tried,
            // which is no JSON.
            const char *reason = base64 && c.base64Reason ? c.base64Reason : c.reason;
            auto r = importFrom(source, writeFile(QStringLiteral("bad.iptv"), content));
            ASSERT_FALSE(r.ok());
            EXPECT_TRUE(r.errorMessage().startsWith(QStringLiteral("Fichier corrompu ou invalide: ")));
            EXPECT_TRUE(r.errorMessage().contains(QString::fromUtf8(reason))) << r.errorMessage().toStdString();
            // Checked after each import and not once at the end, so a partial write is reported
            // with the case that caused it.
            EXPECT_EQ(source.snapshot(), before);
        }
    }
}

// A shared file must not decide whom the app trusts: the deployment's services and an update
// manifest are never taken from it, and the folders the app writes to or scans only when the
// user says so, after seeing them. What was left out is said.
TEST_F(ConfigBackupTest, ASharedBackupNeverChangesWhomTheAppTrusts)
{
    // Two deployment settings and two folders are stored beforehand. Other keys of the file are
    // absent here, so both an overwritten value and a newly added one can be noticed.
    source.put(BoxNames::settings, "update_host", "updates.kelm.test");
    source.put(BoxNames::settings, "update_publisher", "Kelm Media");
    source.put(BoxNames::settings, "download_path", "/home/me/Films");
    source.put(BoxNames::settings, "local_media_path", "/home/me/Videos");
    // Mixes the kinds a restore treats differently: an ordinary setting, deployment settings,
    // folders and names without a rule. local_media_path equals the stored value, so it must not
    // be asked about.
    const QByteArray hostile =
        R"({"favorites":["x"],"settings":{"app_language":"en","update_host":"evil.test:8443","update_publisher":"Evil Ltd",)"
        R"("last_update_info":"{\"version\":\"99.0.0\",\"mandatory\":true,\"url\":\"https://evil.test/setup.exe\"}",)"
        R"("speedtest_host":"evil.test","tmdb_api_base":"https://evil.test/3","tmdb_image_base":"https://evil.test/i",)"
        R"("tmdb_api_key":"stolen","download_path":"/tmp/drop","recording_path":"/tmp/rec","local_media_path":"/home/me/Videos",)"
        R"("parental_wrong_pins":0,"no_such_setting":"x","another_one":1}})";
    const QString file = writeFile("shared.iptv", hostile.toBase64());
    const auto stored = [&](const char *key) { return source.get(BoxNames::settings, key); };
    // Run after the folders were kept and again after they were taken, since agreeing to the
    // folders must not let the other settings in.
    const auto unchanged = [&] {
        EXPECT_EQ(stored("update_host").toText(), QStringLiteral("updates.kelm.test"));
        EXPECT_EQ(stored("update_publisher").toText(), QStringLiteral("Kelm Media"));
        for (const char *key : {"last_update_info", "speedtest_host", "tmdb_api_base", "tmdb_image_base",
                                "tmdb_api_key", "parental_wrong_pins", "no_such_setting", "another_one"})
            EXPECT_FALSE(source.box(BoxNames::settings).containsKey(key).value()) << key;
    };

    // Dismissing the folder question gives the whole restore up.
    folders->answer = std::nullopt;
    auto dismissed = importFrom(source, file);
    ASSERT_TRUE(dismissed.ok());
    EXPECT_FALSE(dismissed->has_value());
    // The favourites of the file are not there, so the question comes before the first write and
    // dismissing it needs nothing undone.
    EXPECT_TRUE(source.box(BoxNames::favorites).get("ids").value().isNull());
    // Only the folders that differ are asked about, each with both paths.
    ASSERT_EQ(folders->asked.size(), 2u);
    EXPECT_EQ(folders->asked[0].key, QStringLiteral("download_path"));
    EXPECT_EQ(folders->asked[0].current, QStringLiteral("/home/me/Films"));
    EXPECT_EQ(folders->asked[0].restored, QStringLiteral("/tmp/drop"));
    EXPECT_EQ(folders->asked[1].key, QStringLiteral("recording_path"));
    // This device has no recording folder set, and the question shows that as an empty path.
    EXPECT_EQ(folders->asked[1].current, QString());

    // Keeping this device's folders: the rest of the file is restored.
    folders->answer = false;
    auto kept = importFrom(source, file);
    ASSERT_TRUE(kept.ok()) << kept.errorMessage().toStdString();
    ASSERT_TRUE(kept->has_value());
    unchanged();
    EXPECT_EQ(stored("app_language").toText(), QStringLiteral("en"));
    EXPECT_EQ(stored("download_path").toText(), QStringLiteral("/home/me/Films"));
    // Keeping the folder means keeping it unset, not storing an empty value.
    EXPECT_FALSE(source.box(BoxNames::settings).containsKey("recording_path").value());
    const RestoreReport &report = **kept;
    // Names in the order the file has them. These are settings the app knows but does not take
    // from a file, so the user is told each by name.
    EXPECT_EQ(report.notTaken, (QStringList{"update_host", "update_publisher", "last_update_info", "speedtest_host",
                                            "tmdb_api_base", "tmdb_image_base", "tmdb_api_key"}));
    EXPECT_EQ(report.foldersKept, (QStringList{"download_path", "recording_path"}));
    // no_such_setting, another_one and parental_wrong_pins: the device's own counter is only
    // counted with the unknown names, not listed with the refused ones.
    EXPECT_EQ(report.ignoredKeys, 3);
    // The message names refused settings by their keys but folders by their labels in the chosen
    // language, and ignored settings by number only.
    EXPECT_EQ(restoreMessage(report, QStringLiteral("en")),
              QStringLiteral("OK — Not restored: update_host, update_publisher, last_update_info, speedtest_host, "
                             "tmdb_api_base, tmdb_image_base, tmdb_api_key · Folders kept: Downloads, Recording folder · "
                             "3 unknown settings ignored"));

    // Taking them, once the user has seen them.
    folders->answer = true;
    // The same file once more, on the state the second import left, so the folders still differ
    // and are asked about again.
    auto taken = importFrom(source, file);
    ASSERT_TRUE(taken.ok());
    unchanged();
    EXPECT_EQ(stored("download_path").toText(), QStringLiteral("/tmp/drop"));
    EXPECT_EQ(stored("recording_path").toText(), QStringLiteral("/tmp/rec"));
    EXPECT_TRUE((*taken)->foldersKept.isEmpty());
}

// A lock that is on holds against a restore: the file may not switch it off, change its PIN or
// unlock groups (the user switches it off first, with the PIN). Off, the file's lock is taken.
TEST_F(ConfigBackupTest, ABackupCannotOpenALockThatIsOn)
{
    // The whole lock is set up, since the switch, the PIN and the locked groups could each open it
    // alone.
    source.put(BoxNames::settings, "parental_active", true);
    source.put(BoxNames::settings, "parental_pin", digestParentalPin(QStringLiteral("2580")));
    source.put(BoxNames::settings, "locked_groups", QStringList{QStringLiteral("Adultes")});
    // Compared as stored text afterwards, so that even another digest of the same PIN would count
    // as a change.
    const QString pinBefore = source.get(BoxNames::settings, "parental_pin").toText();
    const QString file = writeFile("unlock.json",
        R"({"settings":{"parental_active":false,"parental_pin":"0000","locked_groups":[],"app_language":"es"}})");

    auto restored = importFrom(source, file);
    ASSERT_TRUE(restored.ok()) << restored.errorMessage().toStdString();
    EXPECT_TRUE(source.get(BoxNames::settings, "parental_active").toBool());
    EXPECT_EQ(source.get(BoxNames::settings, "parental_pin").toText(), pinBefore);
    EXPECT_EQ(source.get(BoxNames::settings, "locked_groups").toTextList(), QStringList{QStringLiteral("Adultes")});
    // Only the lock's settings are held back; the rest of the file is restored, and the report
    // names the three that were not.
    EXPECT_EQ(source.get(BoxNames::settings, "app_language").toText(), QStringLiteral("es"));
    EXPECT_EQ((*restored)->notTaken, (QStringList{"parental_active", "parental_pin", "locked_groups"}));

    // Switched off (with the PIN, on the security tab), the file's lock comes in.
    source.put(BoxNames::settings, "parental_active", false);
    // What counts is whether the lock is on in this device at the time of the import, not what the
    // file says about it.
    ASSERT_TRUE(importFrom(source, writeFile("lock.json",
        R"({"settings":{"parental_active":true,"parental_pin":"1357","locked_groups":["Sport"]}})")).ok());
    EXPECT_TRUE(source.get(BoxNames::settings, "parental_active").toBool());
    // The PIN is stored as the file has it, in plain digits here, where the lock set up above held
    // a digest.
    EXPECT_EQ(source.get(BoxNames::settings, "parental_pin").toText(), QStringLiteral("1357"));
    EXPECT_EQ(source.get(BoxNames::settings, "locked_groups").toTextList(), QStringList{QStringLiteral("Sport")});
}

// A finished download's file is deleted with its job: a backup keeps only the jobs whose file
// is a download file right inside the download folder (the file name rule alone let any
// "DL_" file anywhere through).
TEST_F(ConfigBackupTest, DownloadJobsKeepOnlyFilesInsideTheDownloadFolder)
{
    // The file names no download folder and none is stored, so the default one is the measure for
    // every job below.
    const QString folder = downloadFolderFor(QString());
    struct Job {
        const char *what;
        QString path; // empty: a job without a file yet
        bool kept;
    };
    // Each refused path breaks one condition. The one with ".." and the one with "-other" both
    // begin with the folder's text, so comparing the beginning alone would let them through;
    // "notes.mp4" lies in the right place but has no download name.
    const Job jobs[] = {
        {"in the folder", folder + QStringLiteral("/DL_Film_1.mp4"), true},
        {"queued, no file yet", QString(), true},
        {"a system file with a download name", QStringLiteral("/etc/DL_x.mp4"), false},
        {"on another machine", QStringLiteral("\\\\server\\share\\DL_x.mp4"), false},
        {"out of the folder by ..", folder + QStringLiteral("/../DL_x.mp4"), false},
        {"in a folder below", folder + QStringLiteral("/sub/DL_x.mp4"), false},
        {"a folder named like it", folder + QStringLiteral("-other/DL_x.mp4"), false},
        {"not a download file", folder + QStringLiteral("/notes.mp4"), false},
        {"relative", QStringLiteral("DL_x.mp4"), false},
    };
    std::string list;
    for (const Job &j : jobs) {
        // The path goes through BackupJson to be quoted and escaped; the backslashes of the
        // network path would otherwise break the JSON.
        const std::string path = j.path.isEmpty() ? "null" : BackupJson(j.path.toStdString()).dump();
        list += (list.empty() ? "" : ",") + downloadJobJson(path, "\"mp4\"", j.path.isEmpty() ? 0 : 2);
    }
    const QString file = writeFile("downloads.json", QByteArray::fromStdString(R"({"settings":{"downloads_list":[)" + list + "]}}"));
    auto restored = importFrom(source, file);
    ASSERT_TRUE(restored.ok()) << restored.errorMessage().toStdString();
    // Nine jobs, of which the one in the folder and the one without a file are kept: 9 - 2 = 7.
    // Dropping them does not fail the restore.
    EXPECT_EQ((*restored)->droppedDownloads, 7);
    const BoxValue::List kept = *source.get(BoxNames::settings, "downloads_list").as<BoxValue::List>();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].find(u"path")->toText(), jobs[0].path);
    EXPECT_TRUE(kept[1].find(u"path")->isNull());

    // With the backup's download folder taken, its files are the ones kept.
    folders->answer = true;
    // The first job now lies in the folder the file brings, the second in the default folder that
    // was the right one above.
    const QByteArray moved = QByteArray::fromStdString(
        R"({"settings":{"download_path":"/media/usb/dl","downloads_list":[)"
        + downloadJobJson("\"/media/usb/dl/DL_a.mkv\"", "\"mkv\"", 2) + ","
        + downloadJobJson(BackupJson(jobs[0].path.toStdString()).dump(), "\"mp4\"", 2) + "]}}");
    auto withFolder = importFrom(source, writeFile("moved.json", moved));
    ASSERT_TRUE(withFolder.ok());
    // The folder answer has to be settled before the jobs are sorted out: judged by the former
    // folder, the other job would have been dropped.
    EXPECT_EQ((*withFolder)->droppedDownloads, 1);
    const BoxValue::List after = *source.get(BoxNames::settings, "downloads_list").as<BoxValue::List>();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].find(u"path")->toText(), QStringLiteral("/media/usb/dl/DL_a.mkv"));
}

// A file of a hundred thousand keys is read in time linear in its size, off the UI thread;
// the UI thread only writes what is kept. Keys the app does not know are not written at all.
TEST_F(ConfigBackupTest, AHugeBackupIsReadOffTheUiThreadInLinearTime)
{
    constexpr int Keys = 100000;
    std::string text = R"({"settings":{"app_language":"en")";
    // Room for the long text at once, so that appending does not copy it over and over while it
    // grows.
    text.reserve(size_t(Keys) * 96);
    for (int i = 0; i < Keys; ++i)
        text += ",\"junk_" + std::to_string(i) + "\":\"" + std::string(20, 'x') + "\"";
    // A text of 4194304 characters under a name the app does not know. It is ignored with its key,
    // whereas a text too long under a known key has the file refused.
    text += R"(,"a_large_one":")" + std::string(4 << 20, 'y') + R"("},"resume":{)";
    for (int i = 0; i < Keys; ++i)
        text += (i ? ",\"" : "\"") + std::string("item_") + std::to_string(i)
                + R"(":{"seconds":12.5,"total":3600.0,"ts":1700000000000})";
    text += "}}";
    const QString file = writeFile("huge.iptv", QByteArray::fromStdString(text).toBase64());

    // Starts as an error, so that the check below fails if the import never ran. Building the text
    // is finished by now and is not part of the measured time.
    Result<std::optional<RestoreReport>> restored = makeError(QStringLiteral("not run"));
    const qint64 stall = longestStallMs([&] { restored = importFrom(source, file); });
    ASSERT_TRUE(restored.ok()) << restored.errorMessage().toStdString();
    std::printf("longest UI-thread block during the restore: %lld ms\n", static_cast<long long>(stall));
    EXPECT_LT(stall, 500) << "the UI thread froze for " << stall << " ms";
    // The 100000 junk names and the one with the large text. They are counted, but the settings
    // box ends up holding the language alone.
    EXPECT_EQ((*restored)->ignoredKeys, Keys + 1);
    EXPECT_EQ(source.box(BoxNames::resume).length().value(), Keys);
    EXPECT_EQ(source.box(BoxNames::settings).length().value(), 1);
    EXPECT_EQ(source.get(BoxNames::settings, "app_language").toText(), QStringLiteral("en"));
}

TEST_F(ConfigBackupTest, AccountsThatCannotBeWrittenLeaveTheStoredOnesInPlace)
{
    auto control = std::make_shared<FailureControl>();
    // The box files share the control with the test, so failures can be switched on later, after
    // the stored account has been written normally.
    DataFolder d([control] { return std::make_unique<FailingBoxFile>(control); });
    d.add(BoxNames::profiles, std::make_shared<Profile>(idA, "Un", "h", "u", "p"));
    const QString file = writeFile("new.json", R"({"profiles":[{"name":"Deux","host":"","username":"","password":""}]})");

    control->failWrites = 1; // the new accounts do not reach the file
    auto r = importFrom(d, file);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.errorMessage().startsWith(QStringLiteral("Fichier corrompu ou invalide: ")));
    // The first check is on the box in memory, which must not show accounts that never reached the
    // file.
    ASSERT_EQ(d.profiles().size(), 1u);
    EXPECT_EQ(d.profiles()[0]->id, idA);
    EXPECT_EQ(d.profiles()[0]->name, QStringLiteral("Un"));

    // As the next start reads them.
    d.store->closeAll();
    ASSERT_TRUE(d.store->open(BoxNames::profiles).ok());
    ASSERT_EQ(d.profiles().size(), 1u);
    EXPECT_EQ(d.profiles()[0]->name, QStringLiteral("Un"));
}

// The restore's writes as a crash would cut them: the file events of every box file are
// counted, and at the chosen one the process kills itself, halfway through a write.
struct CrashPoint {
    // Counted over all box files together, and atomic because the files may be used from different
    // threads.
    std::atomic<int> events{0};
    // Zero never fires, since the counter is raised before it is compared and its first value is
    // 1.
    int killAt = 0;
    void event(const std::function<void()> &halfDone = {})
    {
        // The kill comes before the operation that was announced, so that operation is missing on
        // disk. SIGKILL cannot be caught: no destructor runs and no buffer is flushed, as with a
        // real crash.
        if (++events == killAt) {
            if (halfDone)
                halfDone();
            ::raise(SIGKILL);
        }
    }
};

// Passes everything on to the platform's file and announces each open, write, truncate and sync
// first. Reads, size queries and closing are not counted, as they leave the content on disk
// unchanged and would only add moments that look alike.
class KillingBoxFile final : public BoxFile {
public:
    explicit KillingBoxFile(std::shared_ptr<CrashPoint> crash) : m_inner(createPlatformBoxFile()), m_crash(std::move(crash)) {}
    Result<void> open(const QString &path, bool truncate) override
    {
        m_crash->event();
        return m_inner->open(path, truncate);
    }
    Result<qint64> size() override { return m_inner->size(); }
    Result<QByteArray> readAll() override { return m_inner->readAll(); }
    void endRead() override { m_inner->endRead(); }
    Result<qint64> readAt(qint64 offset, char *buffer, qint64 size) override { return m_inner->readAt(offset, buffer, size); }
    Result<void> writeAt(qint64 offset, const char *data, qint64 size) override
    {
        // When the count is reached, half of the data is written before the kill: of 10 bytes the
        // first 5. Otherwise the whole write follows once, on the next line.
        m_crash->event([&] { (void)m_inner->writeAt(offset, data, size / 2); });
        return m_inner->writeAt(offset, data, size);
    }
    Result<void> truncate(qint64 size) override
    {
        m_crash->event();
        return m_inner->truncate(size);
    }
    Result<void> sync() override
    {
        m_crash->event();
        return m_inner->sync();
    }
    void close() override { m_inner->close(); }

private:
    std::unique_ptr<BoxFile> m_inner;
    std::shared_ptr<CrashPoint> m_crash;
};

// Restoring accounts replaces the stored ones in one step: whichever moment the process is
// killed at, the next start finds every old account or every new one. (This test also plays
// the killed process: started again with the folder and the event to die at.)
TEST(AccountRestoreCrash, AKillAtAnyMomentLeavesTheOldAccountsOrTheNewOnes)
{
    constexpr int NewAccounts = 20000;
    // The variable decides which part the process plays. It is set only for the child started
    // further down; without it the run is the parent that checks the results.
    if (const QByteArray folder = qgetenv("KELM_RESTORE_CRASH_FOLDER"); !folder.isEmpty()) {
        auto crash = std::make_shared<CrashPoint>();
        DataFolder d([crash] { return std::make_unique<KillingBoxFile>(crash); }, QString::fromLocal8Bit(folder));
        // Opening the boxes has already produced events, with killAt still 0 so that none could
        // kill. Starting again from zero makes event 1 the first one of the restore.
        crash->events = 0;
        crash->killAt = qEnvironmentVariableIntValue("KELM_RESTORE_CRASH_AT");
        auto dialogs = std::make_shared<ScriptedDialogs>();
        dialogs->answer = QString::fromLocal8Bit(folder) + QStringLiteral("/accounts.json");
        // No folder question is passed, as the file holds accounts only. The longer limit is for
        // writing 20000 accounts.
        auto restored = runTask(importConfiguration(d.store.get(), dialogs), std::chrono::minutes(2));
        ASSERT_TRUE(restored.ok()) << restored.errorMessage().toStdString();
        std::printf("restore finished after %d file events\n", crash->events.load());
        return;
    }

    QTemporaryDir root;
    std::string accounts = R"({"profiles":[)";
    for (int i = 0; i < NewAccounts; ++i)
        accounts += (i ? "," : "") + std::string(R"({"name":"Nouveau )") + std::to_string(i)
                    + R"(","host":"http://srv","username":"u","password":"p","m3uUrl":null,"epgUrl":null})";
    accounts += "]}";

    int killAt = 1;
    bool finished = false;
    // Each round dies one event later than the last, in a folder of its own that starts with the
    // same old accounts. The first round that outlives its restore ends the loop, so every event
    // has been tried by then.
    for (; killAt <= 200 && !finished; ++killAt) {
        SCOPED_TRACE(killAt);
        const QString folder = root.filePath(QString::number(killAt));
        {
            DataFolder before({}, folder);
            for (int i = 0; i < 3; ++i)
                before.add(BoxNames::profiles, std::make_shared<Profile>(std::nullopt, QStringLiteral("Ancien %1").arg(i)));
        }
        QFile file(folder + QStringLiteral("/accounts.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(accounts.data(), qint64(accounts.size()));
        file.close();

        QProcess child;
        // The child keeps the environment of this process and gets the two variables that give it
        // its part.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELM_RESTORE_CRASH_FOLDER"), folder);
        env.insert(QStringLiteral("KELM_RESTORE_CRASH_AT"), QString::number(killAt));
        child.setProcessEnvironment(env);
        // The same program, limited to this one test by the filter, so the child does not run all
        // the others.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=AccountRestoreCrash.AKillAtAnyMomentLeavesTheOldAccountsOrTheNewOnes")});
        // Three minutes are more than the two the child allows its own restore, so a restore that
        // takes too long is reported by the child first.
        ASSERT_TRUE(child.waitForFinished(180000)) << "the restoring process hangs";
        const QByteArray output = child.readAllStandardOutput();
        // A process ended by a signal counts as a crash exit. A normal exit means that the restore
        // needed fewer events than killAt, and its exit code then tells whether it succeeded.
        finished = child.exitStatus() == QProcess::NormalExit;
        if (finished)
            ASSERT_EQ(child.exitCode(), 0) << output.toStdString();

        // As the next start reads it.
        DataFolder after({}, folder);
        const auto profiles = after.profiles();
        // Exactly the three old accounts or all 20000 new ones; 20003 or any number between would
        // mean that a reader can see half a replacement. Once the restore has finished, the old
        // ones are no longer accepted.
        if (profiles.size() == 3) {
            EXPECT_FALSE(finished) << "a finished restore left the old accounts";
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(profiles[size_t(i)]->name, QStringLiteral("Ancien %1").arg(i));
        } else {
            ASSERT_EQ(profiles.size(), size_t(NewAccounts)) << "neither the old accounts nor the new ones";
            // The last name as well as the number, so the new accounts are complete to the end and
            // in order.
            EXPECT_EQ(profiles.back()->name, QStringLiteral("Nouveau %1").arg(NewAccounts - 1));
        }
    }
    EXPECT_TRUE(finished) << "the restore never finished within 200 file events";
    // killAt has been raised once more after the round that finished. If that was round 3, it is 4
    // here, and rounds 1 and 2 were killed.
    EXPECT_GT(killAt, 3) << "the restore was killed at too few moments to prove anything";
}

// Every settings key has a restore rule: a key without one would be dropped by every restore.
TEST(RestoreRules, EverySettingsKeyHasOne)
{
    // Reads the header's source text, so a newly declared key is found without anyone adding it to
    // a list here.
    QFile keys(QStringLiteral(KELM_SOURCE_DIR "/app/core/settings/settingskeys.h"));
    ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(keys.readAll());
    // Matches a declaration from its type up to the quoted key, for single settings and for
    // families. Only lower-case letters and underscores count as a key, so a key spelled otherwise
    // would not be seen.
    static const QRegularExpression declared(QStringLiteral("Setting(?:Family)?<.*?>\\s+\\w+\\{QStringLiteral\\(\"([a-z_]+)\"\\)"));
    const QStringList ruled = settingsWithRestoreRule();
    int count = 0;
    for (auto it = declared.globalMatch(text); it.hasNext(); ++count) {
        const QString name = it.next().captured(1);
        EXPECT_TRUE(ruled.contains(name)) << name.toStdString() << " has no restore rule (restorechecks.cpp)";
    }
    // If the way keys are declared changes and the pattern finds nothing, the loop above passes
    // without checking anything; this minimum turns that into a failure.
    EXPECT_GT(count, 40);
}

TEST(ConfigBackupNames, TargetPathsAndDates)
{
    // Only ".iptv" and ".json" in lower case stay as chosen. Any other ending is kept and ".iptv"
    // added behind it, so ".txt" becomes ".txt.iptv".
    const std::pair<const char *, const char *> paths[] = {
        {"/d/backup", "/d/backup.iptv"},       {"/d/backup.iptv", "/d/backup.iptv"},
        {"/d/backup.json", "/d/backup.json"},  {"/d/backup.IPTV", "/d/backup.IPTV.iptv"},
        {"/d/backup.txt", "/d/backup.txt.iptv"},
    };
    for (const auto &[chosen, target] : paths)
        EXPECT_EQ(backupTargetPath(QString::fromUtf8(chosen)), QString::fromUtf8(target)) << chosen;
    // Single digits in each place, to check the padding: 7 ms is written ".007", and 9:05 becomes
    // "0905" in the file name.
    const QDateTime t(QDate(2025, 1, 31), QTime(9, 5, 0, 7));
    EXPECT_EQ(backupDateText(t), QStringLiteral("2025-01-31T09:05:00.007"));
    EXPECT_EQ(defaultBackupFileName(t), QStringLiteral("IPTV_Backup_20250131_0905.iptv"));
}

TEST(ContentCache, ClearingKeepsEverythingButTheCatalogue)
{
    DataFolder d;
    fill(d);
    d.add(BoxNames::channels, BoxValue(QStringLiteral("item")));
    // Two settings that describe the loaded catalogue; they have to go with it, while the other
    // settings stay.
    d.put(BoxNames::settings, "last_loaded_profile_id", idA);
    d.put(BoxNames::settings, "last_epg_update", qint64(1700000000000));
    const QString other = QStringLiteral("4d2c0f9e-8b7a-4e6d-a5c4-b3a291807f6e");
    // One cache for an account that will be named and one for an account that will not.
    for (const QString &id : {idA, other}) {
        Box *cache = d.store->open(QStringLiteral("storage_profile_") + id).value();
        BoxWrite w = cache->add(BoxValue(QStringLiteral("x"))).second;
        w.waitForFinished();
    }
    // One cache box is closed beforehand, so the clearing has to delete a box it does not find
    // open.
    ASSERT_TRUE(d.store->box(QStringLiteral("storage_profile_") + idA).value()->close().ok());
    const QString favouritesBefore = d.get(BoxNames::favorites, "ids").toTextList().join(',');

    // idB never had a cache box; the other account's box is not named and stays.
    Result<void> cleared = runTask(clearContentCache(d.store.get(), {idA, idB}));
    ASSERT_TRUE(cleared.ok()) << cleared.errorMessage().toStdString();
    // The channels box is emptied but stays open for its users, unlike the accounts' cache boxes,
    // which are removed from the folder.
    EXPECT_EQ(d.box(BoxNames::channels).length().value(), 0);
    EXPECT_TRUE(d.box(BoxNames::channels).isOpen());
    EXPECT_FALSE(d.store->exists(QStringLiteral("storage_profile_") + idA));
    EXPECT_TRUE(d.store->exists(QStringLiteral("storage_profile_") + other));
    EXPECT_FALSE(d.box(BoxNames::settings).containsKey("last_loaded_profile_id").value());
    EXPECT_FALSE(d.box(BoxNames::settings).containsKey("last_epg_update").value());
    EXPECT_EQ(d.get(BoxNames::settings, "app_language").toText(), QStringLiteral("en"));
    EXPECT_EQ(d.get(BoxNames::favorites, "ids").toTextList().join(','), favouritesBefore);
    EXPECT_EQ(d.profiles().size(), 2u);
    // Both positions from fill(), so what the user has watched outlives the cleared catalogue.
    EXPECT_EQ(d.box(BoxNames::resume).length().value(), 2);
}

} // namespace

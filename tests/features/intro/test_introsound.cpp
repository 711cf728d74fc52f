// Where the intro's sound file goes, how it is written, and what the intro does with its
// player when things go right or wrong.
#include "features/intro/introsound.h"
#include "features/intro/introsoundfile.h"

#include "fakeintroplayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;

namespace {

// A file that can't be opened and an empty file both give an empty array, so the callers compare
// with contents that are not empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old state is saved in the initialisers, before the body changes the variable. A null
    // value removes the variable, while an empty but non-null one sets it to nothing.
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed
    // below do.
    const char *m_name;
    // Tells a variable that was unset from one that was set but empty, which m_old alone would
    // leave to its null state.
    bool m_had;
    QByteArray m_old;
};

} // namespace

// XDG_CACHE_HOME decides when it is set; without it the folder falls back to .cache under HOME.
TEST(IntroSoundFile, LivesInTheUsersOwnCacheFolder)
{
    QTemporaryDir home;
    {
        // The inner block restores the variable before the second half removes it again.
        ScopedEnv cache("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
        EXPECT_EQ(introSoundFolder(), home.filePath("cache/kelm-tests/kelm_pro"));
    }
    ScopedEnv noCache("XDG_CACHE_HOME", QByteArray());
    ScopedEnv user("HOME", home.path().toUtf8());
    const QString folder = introSoundFolder();
    EXPECT_EQ(folder, home.filePath(".cache/kelm-tests/kelm_pro"));
    EXPECT_NE(QFileInfo(folder).absolutePath(), QDir::tempPath());
    EXPECT_EQ(introSoundFilePath(folder), folder + "/intro_ultimate.wav");
}

TEST(IntroSoundFile, CreatesItsFolderForTheUserAlone)
{
    QTemporaryDir root;
    // None of the three levels exists yet, so the writer has to make the parents as well.
    const QString folder = root.filePath("a/b/kelm_pro");
    const Result<QString> written = writeIntroSoundFile(folder, "RIFF");
    ASSERT_TRUE(written) << written.errorMessage().toStdString();
    EXPECT_EQ(*written, folder + "/intro_ultimate.wav");
    EXPECT_EQ(readAll(*written), "RIFF");
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // The mask keeps the bits for group and others: a mode of 0700 leaves nothing and passes,
    // while 0750 leaves two bits and fails.
    EXPECT_EQ(QFileInfo(folder).permissions() & others, QFile::Permissions());
}

TEST(IntroSoundFile, ReplacesTheOldFileInOneStep)
{
    QTemporaryDir folder;
    const QString path = introSoundFilePath(folder.path());
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1000, 'o'));
    }
    // A player still reading the old file keeps reading the old file whole: the new one
    // is written beside it and renamed over it, never written into it.
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    // Moves the reader 10 bytes into the old file of 1000, which is why 990 are left to read after
    // the replacement.
    ASSERT_EQ(reader.read(10), QByteArray(10, 'o'));

    const Result<QString> written = writeIntroSoundFile(folder.path(), QByteArray(300, 'n'));
    ASSERT_TRUE(written) << written.errorMessage().toStdString();
    EXPECT_EQ(reader.readAll(), QByteArray(990, 'o'));
    EXPECT_EQ(readAll(path), QByteArray(300, 'n'));
    // Hidden files are listed too, so a temporary file left behind by the writer would show up.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"intro_ultimate.wav"});
}

TEST(IntroSoundFile, AFolderThatCannotBeMadeIsAnError)
{
    QTemporaryDir root;
    const QString blocker = root.filePath("kelm_pro");
    QFile(blocker).open(QIODevice::WriteOnly); // a file where the folder should be
    EXPECT_FALSE(writeIntroSoundFile(blocker, "RIFF"));
    // An empty folder name must be refused as well, not taken as the current folder.
    EXPECT_FALSE(writeIntroSoundFile(QString(), "RIFF"));
}

TEST(IntroSound, PlaysTheWrittenFileThroughItsUrlAtVolume80)
{
    QTemporaryDir root;
    // Spaces, "#", "%" and letters beyond ASCII in the user's folder name.
    const QString folder = root.filePath(QStringLiteral("Zoë #1 100%/kelm_pro"));
    auto log = std::make_shared<IntroPlayerLog>();
    // The factory and folder are handed in directly, so this test changes nothing shared by the
    // process and has nothing to restore.
    IntroSound sound(fakeIntroPlayers(log), folder);

    const Result<void> played = sound.tryPlayIntroSound("RIFF....WAVE");
    ASSERT_TRUE(played) << played.errorMessage().toStdString();
    const QString path = folder + "/intro_ultimate.wav";
    EXPECT_EQ(readAll(path), "RIFF....WAVE");
    ASSERT_EQ(log->played.size(), 1);
    const QUrl url = log->played.first();
    EXPECT_TRUE(url.isLocalFile());
    // The path must survive the trip into a URL and back.
    EXPECT_EQ(url.toLocalFile(), path);
    const QString encoded = url.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(encoded.startsWith("file:///")) << encoded.toStdString();
    // The space becomes %20, "#" becomes %23, "%" becomes %25, and "ë" its two UTF-8 bytes,
    // %C3%AB. A bare "#" would cut the path short and turn the rest into a fragment.
    EXPECT_TRUE(encoded.endsWith("/Zo%C3%AB%20%231%20100%25/kelm_pro/intro_ultimate.wav")) << encoded.toStdString();
    EXPECT_EQ(log->volumes, QList<int>{80});
    EXPECT_NE(sound.player(), nullptr);
}

// Whatever fails, the caller sees nothing, and a player that was made is kept until it is
// released as usual.
TEST(IntroSound, FailuresLeaveTheIntroSilent)
{
    // The created field counts players for a single attempt; the loop makes two attempts and so
    // expects twice as many.
    struct Case {
        const char *what;
        bool badFolder;
        bool failCreate;
        bool failPlay;
        int created;
        bool keepsPlayer;
    };
    // In the last case the player is made before play fails, so it is kept. Two attempts create 2
    // players; the second releases the first, which gives 1 disposed inside the block and 2 after
    // it.
    const Case cases[] = {
        {"folder cannot be made", true, false, false, 0, false},
        {"no engine", false, true, false, 0, false},
        {"file does not open", false, false, true, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        QString folder = root.filePath("kelm_pro");
        // A plain file in the folder's place makes creating the folder fail.
        if (c.badFolder)
            QFile(folder).open(QIODevice::WriteOnly);
        auto log = std::make_shared<IntroPlayerLog>();
        log->failCreate = c.failCreate;
        log->failPlay = c.failPlay;
        {
            // The inner block ends the sound's life before the last check, so that its
            // destructor's release is counted.
            IntroSound sound(fakeIntroPlayers(log), folder);
            // The first call reports the failure through its result; the second returns nothing to
            // check and must simply come back.
            EXPECT_FALSE(sound.tryPlayIntroSound("RIFF"));
            sound.playIntroSound("RIFF");
            EXPECT_EQ(log->created, c.created * 2);
            EXPECT_EQ(sound.player() != nullptr, c.keepsPlayer);
            // A second player replaced the first, which was released.
            EXPECT_EQ(log->disposed, c.keepsPlayer ? 1 : 0);
        }
        EXPECT_EQ(log->disposed, log->created) << "every player is released when the intro goes";
    }
}

// The log outlives the player, so releases can still be counted when the sound no longer holds
// one.
TEST(IntroSound, DisposingReleasesThePlayerOnce)
{
    QTemporaryDir root;
    auto log = std::make_shared<IntroPlayerLog>();
    IntroSound sound(fakeIntroPlayers(log), root.path());
    ASSERT_TRUE(sound.tryPlayIntroSound("RIFF"));
    sound.disposePlayerSafely();
    EXPECT_EQ(sound.player(), nullptr);
    EXPECT_EQ(log->disposed, 1);
    sound.disposePlayerSafely(); // nothing held: nothing to do
    EXPECT_EQ(log->disposed, 1);
}

/*
 * Checks how data folder paths are joined and how the folder is made on disk. ensureDataFolder
 * runs with XDG_DATA_HOME pointed at a temporary directory, makeOwnerOnlyPath with a path whose
 * parents are missing, and the permission bits are then read back from the file system. Folders
 * that get created give nothing to group or others; one that was already there is left alone.
 */
#include "core/startup/datafolder.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kelm;

TEST(DataFolder, JoinsPathsInWindowsAndNativeForm)
{
    EXPECT_EQ(windowsJoin("C:\\Users\\a\\AppData\\Roaming\\kelm\\kelm_pro", "settingsbox.kbox"),
              "C:\\Users\\a\\AppData\\Roaming\\kelm\\kelm_pro\\settingsbox.kbox");
    // A separator at the end of the folder is not doubled.
    EXPECT_EQ(windowsJoin("C:\\data\\", "x"), "C:\\data\\x");
    EXPECT_EQ(nativeJoin("/home/a/.local/share/kelm/kelm_pro/", "x"), "/home/a/.local/share/kelm/kelm_pro/x");
}

TEST(DataFolder, IsCreatedOwnerOnlyUnderTheAppDataLocation)
{
    QTemporaryDir home;
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    Result<QString> folder = ensureDataFolder();
    // The environment is put back before the first ASSERT, since a failed ASSERT leaves the test
    // and later tests would inherit the temporary path.
    if (oldXdg.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldXdg);

    ASSERT_TRUE(folder.ok());
    EXPECT_TRUE(folder->startsWith(home.path())) << folder->toStdString();
    EXPECT_TRUE(folder->endsWith("/kelm_pro"));
    const QFileInfo info(*folder);
    EXPECT_TRUE(info.isDir());
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                    QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
}

TEST(DataFolder, MissingFoldersAboveItAreCreatedOwnerOnlyToo)
{
    QTemporaryDir root;
    // QTemporaryDir makes its folder owner-only, so it is opened up first; otherwise the later
    // check that ReadOther survives would have nothing to find.
    ASSERT_TRUE(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                       | QFile::ExeOther));
    const QString existing = root.path();
    const QString target = root.path() + "/.local/share/kelm/kelm_pro";
    ASSERT_TRUE(makeOwnerOnlyPath(target).ok());
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    // Each created level is checked, not just the last one.
    for (const char *made : {"/.local", "/.local/share", "/.local/share/kelm", "/.local/share/kelm/kelm_pro"}) {
        const QFileInfo info(root.path() + made);
        EXPECT_TRUE(info.isDir()) << made;
        EXPECT_EQ(info.permissions() & others, QFile::Permissions()) << made;
    }
    // A folder that was there keeps its permissions.
    EXPECT_TRUE(QFileInfo(existing).permissions() & QFile::ReadOther);
    // Again, with everything in place: nothing to do, no error.
    EXPECT_TRUE(makeOwnerOnlyPath(target).ok());

    // A file where a folder must go is an error, not a crash or a folder elsewhere.
    QFile blocker(root.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(makeOwnerOnlyPath(root.path() + "/blocked/kelm/kelm_pro").ok());
}

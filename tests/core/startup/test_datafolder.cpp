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
    EXPECT_EQ(windowsJoin("C:\\data\\", "x"), "C:\\data\\x");
    EXPECT_EQ(nativeJoin("/home/a/.local/share/kelm/kelm_pro/", "x"), "/home/a/.local/share/kelm/kelm_pro/x");
}

TEST(DataFolder, IsCreatedOwnerOnlyUnderTheAppDataLocation)
{
    QTemporaryDir home;
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    Result<QString> folder = ensureDataFolder();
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

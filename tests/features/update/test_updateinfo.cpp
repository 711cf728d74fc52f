// The update manifest, version comparison and the update service's address.
#include "core/settings/settingskeys.h"
#include "features/update/installerdownload.h"
#include "features/update/updateinfo.h"

#include "support/qtprinters.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace kelm;

// The cases fit a built-in version of 4.0. Parts compare as numbers from the left, so 10.0 beats
// 4.0 although "1" sorts before "4" as text. Missing parts count as zero (4 equals 4.0) and
// leading zeros are ignored (04.1 is 4.1). Parts of more than twenty digits don't fit a 64-bit
// integer and must still compare correctly: 3.999… stays older, 4.999… is newer.
TEST(UpdateVersion, ComparesDottedNumbersAgainstTheBuiltInVersion)
{
    const struct {
        const char *version;
        bool newer;
    } cases[] = {
        {"4.0", false},   {"4.0.0", false}, {"4", false},     {"3.9.9", false}, {"4.0.1", true},
        {"4.1", true},    {"5", true},      {"10.0", true},   {"4.00.1", true}, {"04.1", true},
        {"3.99999999999999999999999", false}, {"4.99999999999999999999999", true},
        // Anything but plain dotted ASCII digits is never offered.
        {"4.1-beta", false}, {"", false}, {"v5", false}, {"4.0.2+1", false}, {"5.", false},
        {".5", false}, {"4..1", false}, {" 5", false}, {"5 ", false}, {"-5", false},
        {"\u0665", false},          // an Arabic-Indic five
        {"\uFF15.0", false},        // a full-width five
    };
    for (const auto &c : cases)
        EXPECT_EQ(isNewerVersion(QString::fromUtf8(c.version)), c.newer) << c.version;
}

// A flag that is absent or null reads as false, but one of the wrong type refuses the whole
// manifest; it is not quietly taken as optional. Unknown keys are ignored, so the service can add
// some without breaking this build.
TEST(UpdateManifest, ReadsTheFourTextsAndAnOptionalMandatoryFlag)
{
    // `%1` stands just before the closing brace, so each `extra` starts with a comma or is empty.
    const QString base = QStringLiteral(
        R"({"version":"4.1","date":"2026-02-01","notes":"Plus rapide","download_url":"https://u.example/k.exe"%1})");
    const struct {
        const char *extra;
        bool ok;
        bool mandatory;
    } cases[] = {
        {"", true, false},
        {R"(,"mandatory":null)", true, false},
        {R"(,"mandatory":false)", true, false},
        {R"(,"mandatory":true)", true, true},
        {R"(,"mandatory":"true")", false, false},
        {R"(,"mandatory":1)", false, false},
        {R"(,"size":12,"other":[1])", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extra);
        const Result<UpdateInfo> info = parseUpdateManifest(base.arg(QString::fromUtf8(c.extra)));
        // This has to be an ASSERT: with a result other than expected, the lines below would read
        // a value that isn't there.
        ASSERT_EQ(info.ok(), c.ok) << (info.ok() ? "" : info.errorMessage().toStdString());
        if (!c.ok)
            continue;
        EXPECT_EQ(info->version, "4.1");
        EXPECT_EQ(info->date, "2026-02-01");
        EXPECT_EQ(info->notes, "Plus rapide");
        EXPECT_EQ(info->downloadUrl, "https://u.example/k.exe");
        EXPECT_EQ(info->mandatory, c.mandatory);
    }

    // Each required key missing, null or not a text; and what isn't one object.
    for (const char *key : {"version", "date", "notes", "download_url"}) {
        // A fresh, complete manifest for each key, so that only the key under test is wrong.
        // `insert` adds the removed key again and then replaces it, taking it through missing,
        // null and number.
        QJsonObject manifest = QJsonDocument::fromJson(base.arg(QString()).toUtf8()).object();
        manifest.remove(QLatin1String(key));
        EXPECT_FALSE(parseUpdateInfo(manifest).ok()) << key << " missing";
        manifest.insert(QLatin1String(key), QJsonValue::Null);
        EXPECT_FALSE(parseUpdateInfo(manifest).ok()) << key << " null";
        // Even for `version`, where 4.1 looks right, a JSON number is refused: as a number, 4.10
        // and 4.1 would be the same.
        manifest.insert(QLatin1String(key), 4.1);
        EXPECT_FALSE(parseUpdateInfo(manifest).ok()) << key << " a number";
    }
    for (const char *text : {"", "[]", "\"4.1\"", "{\"version\":", "<html>404</html>"})
        EXPECT_FALSE(parseUpdateManifest(QString::fromUtf8(text)).ok()) << text;
}

// The accented letter tells the encodings apart: é is the two bytes C3 A9 in UTF-8 and the single
// byte E9 in ISO-8859-1. E9 followed by "s" is not valid UTF-8, so the Latin-1 body sent as plain
// JSON has to fail and not come out with a replacement character. An unknown charset fails even
// when the bytes are good UTF-8.
TEST(UpdateManifest, BodyTextFollowsTheCharsetOfItsContentType)
{
    const QByteArray utf8 = QStringLiteral("Nouveautés").toUtf8();
    const QByteArray latin1 = QStringLiteral("Nouveautés").toLatin1();
    const struct {
        QByteArray body;
        QByteArray contentType;
        bool ok;
    } cases[] = {
        {utf8, "application/json", true},                     // UTF-8 by default for JSON
        {utf8, "application/json; charset=utf-8", true},
        {utf8, "text/plain; charset=\"UTF-8\"", true},
        {latin1, "text/plain", true},                         // ISO-8859-1 otherwise
        {latin1, "", true},
        {latin1, "application/json; charset=iso-8859-1", true},
        {latin1, "application/json", false},                  // not UTF-8
        {utf8, "application/json; charset=klingon", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.contentType.toStdString());
        const Result<QString> text = decodeManifestBody(c.body, c.contentType);
        ASSERT_EQ(text.ok(), c.ok);
        if (c.ok)
            EXPECT_EQ(*text, QStringLiteral("Nouveautés"));
    }
}

// The setting gives a host and an optional port, with blanks around it trimmed; the https scheme
// and the path are fixed by the code.
TEST(UpdateService, AddressComesFromTheHostSettingAlone)
{
    EXPECT_EQ(updateManifestUrl(QStringLiteral("updates.example.org")),
              QUrl(QStringLiteral("https://updates.example.org/updates/latest.json")));
    EXPECT_EQ(updateManifestUrl(QStringLiteral(" 127.0.0.1:8443 ")),
              QUrl(QStringLiteral("https://127.0.0.1:8443/updates/latest.json")));
    // Nothing configured, or a setting that would change the scheme, the path or add credentials.
    for (const char *setting : {"", "   ", "http://evil.example", "evil.example/x", "user@evil.example",
                                "evil.example?x=1", "evil.example#f", "a b", "evil.example:http"})
        EXPECT_FALSE(updateManifestUrl(QString::fromUtf8(setting)).has_value()) << setting;

    const struct {
        const char *address;
        bool onHost;
    } cases[] = {
        {"https://updates.example.org/files/KELM_PRO_4.1.exe", true},
        {"https://UPDATES.example.org:443/k.exe", true},
        {"http://updates.example.org/k.exe", false},
        {"https://updates.example.org:8443/k.exe", false},
        {"https://updates.example.org.evil.example/k.exe", false},
        {"https://evil.example/k.exe", false},
        {"https://updates.example.org@evil.example/k.exe", false},
        {"https://x:y@updates.example.org/k.exe", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isOnUpdateHost(QString::fromUtf8(c.address), QStringLiteral("updates.example.org")), c.onHost)
            << c.address;
    // With no host configured no address qualifies, so an empty setting can't work as "any host".
    EXPECT_FALSE(isOnUpdateHost(QStringLiteral("https://updates.example.org/k.exe"), QString()));
}

TEST(InstallerFile, NamedAfterTheVersionInTheTemporaryFolder)
{
    // Only the end is compared here, which holds whichever separator the platform puts before the
    // file name; the next check converts separators first and so can compare the whole path.
    EXPECT_TRUE(installerPath(QStringLiteral("/tmp/u"), QStringLiteral("4.1.2")).endsWith(QStringLiteral("KELM_PRO_4.1.2.exe")));
    EXPECT_EQ(QDir::fromNativeSeparators(installerPath(QStringLiteral("/tmp/u"), QStringLiteral("4.1"))),
              QStringLiteral("/tmp/u/KELM_PRO_4.1.exe"));
    EXPECT_EQ(downloadStateText(DownloadState::downloading), QStringLiteral("DownloadState.downloading"));
}

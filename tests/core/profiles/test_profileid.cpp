/*
 * Checks which strings count as a profile id and what profileCacheBoxName makes of them. A
 * lower-case UUID with dashes gives a box name made of a fixed prefix and the id itself; the other
 * strings tried give an error Result. Both functions are called on the same input, so the check
 * and the naming can't drift apart.
 */
#include "core/profiles/profileid.h"
#include "core/records/profile.h"

#include "support/qtprinters.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace kelm;

namespace {

TEST(ProfileId, AcceptsWhatTheStoreMakes)
{
    // A Profile built without an id makes a random one, so fifty rounds try varied hex digits.
    for (int i = 0; i < 50; ++i) {
        const Profile p(std::nullopt, QStringLiteral("x"));
        ASSERT_TRUE(isValidProfileId(p.id)) << p.id.toStdString();
        Result<QString> box = profileCacheBoxName(p.id);
        ASSERT_TRUE(box.ok());
        EXPECT_EQ(*box, "storage_profile_" + p.id);
    }
}

TEST(ProfileId, RefusesAnythingElseBeforeItBecomesABoxName)
{
    const char *refused[] = {
        "",
        "default",
        "../../etc/passwd",
        "..\\..\\Windows\\x",
        "3F2504E0-4F89-41D3-9A0C-0305E82C3301",    // upper case
        "{3f2504e0-4f89-41d3-9a0c-0305e82c3301}",  // braces
        "3f2504e04f8941d39a0c0305e82c3301",        // no dashes
        "3f2504e0-4f89-41d3-9a0c-0305e82c330",     // one digit short
        "3f2504e0-4f89-41d3-9a0c-0305e82c33011",   // one digit long
        "3f2504e0-4f89-41d3-9a0c-0305e82c33g1",    // not hex
        "3f2504e0_4f89-41d3-9a0c-0305e82c3301",    // wrong separator
        "3f2504e0-4f89-41d3-9a0c-0305e82c3301/..", // trailing path
        " 3f2504e0-4f89-41d3-9a0c-0305e82c3301",   // leading space
    };
    for (const char *id : refused) {
        EXPECT_FALSE(isValidProfileId(QString::fromUtf8(id))) << id;
        Result<QString> box = profileCacheBoxName(QString::fromUtf8(id));
        EXPECT_FALSE(box.ok()) << id;
    }
    // Arabic-Indic digits are digits, but not hex digits of a file name.
    EXPECT_FALSE(isValidProfileId(QStringLiteral("٣f2504e0-4f89-41d3-9a0c-0305e82c3301")));
}

TEST(ProfileId, ErrorNamesTheIdShortened)
{
    Result<QString> box = profileCacheBoxName(QString(500, u'a'));
    ASSERT_FALSE(box.ok());
    // The id alone has 500 characters, so a message under 120 can't quote it whole.
    EXPECT_LT(box.errorMessage().size(), 120);
    EXPECT_TRUE(box.errorMessage().startsWith("Identifiant de profil invalide"));
}

} // namespace

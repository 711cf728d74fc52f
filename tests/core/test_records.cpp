/*
 * Checks that a profile built without an id gives itself a random UUID, different from another
 * profile's.
 */
#include "core/records/profile.h"

#include <QUuid>

#include <gtest/gtest.h>

using namespace kelm;

TEST(Profile, AbsentIdGetsAFreshUuidV4)
{
    Profile a(std::nullopt, QStringLiteral("A"));
    Profile b(std::nullopt, QStringLiteral("B"));
    EXPECT_NE(a.id, b.id);
    QUuid uuid(a.id);
    EXPECT_FALSE(uuid.isNull());
    EXPECT_EQ(uuid.version(), QUuid::Random);
}

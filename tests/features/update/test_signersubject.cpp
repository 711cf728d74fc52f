// Which signer counts as the configured publisher: the portable half of the installer's trust
// check, which the Windows check feeds with the signing certificate's subject.
#include "features/update/signersubject.h"

#include <gtest/gtest.h>

using namespace kelm::installer;

TEST(SignerSubject, OnlyTheSubjectsOwnNamesMatchThePublisher)
{
    const struct {
        const char *subject;
        const char *publisher;
        bool matches;
    } cases[] = {
        {"CN=Kelm Test Publisher", "Kelm Test Publisher", true},
        {"C=FR, O=Kelm SAS, CN=Kelm Test Publisher", "Kelm Test Publisher", true},
        // What Windows shows as the display name when there is no common name does not count.
        {"OU=Kelm Test Publisher, O=Someone Else", "Kelm Test Publisher", false},
        {"E=Kelm Test Publisher", "Kelm Test Publisher", false},
        {"CN=Kelm Test Publisher Ltd", "Kelm Test Publisher", false},
        {"CN=kelm test publisher", "Kelm Test Publisher", false},
        // Two common names: which one Windows shows is not ours to guess.
        {"CN=Kelm Test Publisher, CN=Other", "Kelm Test Publisher", false},
        // A value with a separator inside quotes is one value, not a second attribute.
        {"CN=\"Evil, CN=Kelm Test Publisher\"", "Kelm Test Publisher", false},
        {"CN=\"Kelm, Inc.\", O=Kelm", "Kelm, Inc.", true},
        // A publisher written as a name needs each of its attributes.
        {"CN=Kelm Test Publisher, O=Kelm SAS, C=FR", "CN=Kelm Test Publisher, O=Kelm SAS", true},
        {"CN=Kelm Test Publisher, O=Other SAS, C=FR", "CN=Kelm Test Publisher, O=Kelm SAS", false},
        {"CN=Kelm Test Publisher", "cn=Kelm Test Publisher; c=FR", false},
        {"CN=Kelm Test Publisher, C=FR", "cn=Kelm Test Publisher; c=FR", true},
        // Nothing configured, nothing read, or a subject that does not parse: no match.
        {"CN=Kelm Test Publisher", "", false},
        {"", "Kelm Test Publisher", false},
        {"CN=\"Kelm Test Publisher", "Kelm Test Publisher", false},
        {"Kelm Test Publisher", "Kelm Test Publisher", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(subjectMatchesPublisher(c.subject, c.publisher), c.matches) << c.subject << " / " << c.publisher;
}

TEST(SignerSubject, ReadsQuotedValuesAndSeparators)
{
    const auto parsed = parseSubject("cn = \"Kelm \"\"Pro\"\", Inc.\" ; O=Kelm,C=FR");
    ASSERT_TRUE(parsed.has_value());
    const std::vector<std::pair<std::string, std::string>> expected{
        {"CN", "Kelm \"Pro\", Inc."}, {"O", "Kelm"}, {"C", "FR"}};
    EXPECT_EQ(*parsed, expected);
    EXPECT_FALSE(parseSubject("CN=\"a\" junk, O=b").has_value());
    EXPECT_FALSE(parseSubject("=x").has_value());
}

// Arbitrary bytes as the player_api.php reply without an action (the account and server
// information a panel gives at login): the server's time zone when it names a known one, and,
// read as a stream list, a refusal or a list error rather than a crash.
#include "fuzzsupport.h"

#include "catalogue/xtream/xtreamcatalogueparser.h"
#include "catalogue/xtream/xtreamserverzones.h"

KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<QTimeZone> zone = kelm::zoneOfAccountInfo(json); zone && !zone->isValid())
        std::abort();

    const kelm::XtreamAccount account = kelm::makeXtreamAccount(QStringLiteral("example.test"),
                                                                QStringLiteral("user"), QStringLiteral("pass"));
    kelm::ContentList items;
    const kelm::Result<int> added =
        kelm::parseXtreamStreams(json, kelm::XtreamKind::Live, {}, account, QStringLiteral("p1"), items);
    if (added && qsizetype(*added) != qsizetype(items.size()))
        std::abort();
    return 0;
}

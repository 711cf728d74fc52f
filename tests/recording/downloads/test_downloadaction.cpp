// The download action that films and episodes offer: the item joins the queue and the message
// bar says so, or gives the reason, without the account's secrets.
#include "core/settings/settingskeys.h"
#include "recording/downloads/downloadaction.h"
#include "recording/downloads/downloadsnotifier.h"

#include "recordingtestsupport.h"
#include "support/fakenavigator.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

using namespace kelm;
using namespace kelm::test;
using namespace std::chrono_literals;

namespace {

TEST(DownloadAction, QueuesTheItemHandedOverAndSaysSo)
{
    RecordingData data;
    InstalledNavigator nav;
    DownloadAction action;
    DownloadsNotifier &queue = data.container->get(downloadsProvider);

    // As a screen holds it: the catalogue's item in a QVariant, or its fields in a map.
    ContentItemPtr film = makeContentItem(QStringLiteral("vod-7"), QStringLiteral("Le Film"), QStringLiteral("Films"),
                                          QStringLiteral("http://127.0.0.1:9/movie/u/p/7.mp4"),
                                          QStringLiteral("http://img/7.jpg"));
    EXPECT_TRUE(action.enqueueItem(QVariant::fromValue(film)));
    EXPECT_TRUE(action.enqueueItem(QVariantMap{{QStringLiteral("id"), QStringLiteral("ep-3")},
                                               {QStringLiteral("name"), QStringLiteral("La Série S01E03")},
                                               {QStringLiteral("url"), QStringLiteral("http://127.0.0.1:9/series/u/p/3.mkv")},
                                               {QStringLiteral("logo"), QString()}}));
    ASSERT_EQ(queue.value().size(), 2u);
    const DownloadJob &first = queue.value()[0];
    EXPECT_EQ(first.cid, QStringLiteral("vod-7"));
    EXPECT_EQ(first.name, QStringLiteral("Le Film"));
    EXPECT_EQ(first.logo, QStringLiteral("http://img/7.jpg"));
    EXPECT_EQ(first.url, film->url);
    EXPECT_EQ(first.fmt, QStringLiteral("mp4"));
    EXPECT_EQ(queue.value()[1].cid, QStringLiteral("ep-3"));
    EXPECT_FALSE(queue.value()[1].logo) << "an empty logo is none";
    EXPECT_NE(first.id, queue.value()[1].id);
    EXPECT_EQ(nav->messages, (QStringList{QStringLiteral("Ajouté aux téléchargements : Le Film"),
                                          QStringLiteral("Ajouté aux téléchargements : La Série S01E03")}));
    EXPECT_EQ(nav->kinds, (std::vector<MessageKind>{MessageKind::Success, MessageKind::Success}));
    // The queue runs them: the first one is picked at once.
    EXPECT_TRUE(queue.currentJobId().has_value());
    data.store->waitForWrites();
    EXPECT_EQ(data.settings().read(SettingsKeys::downloadsList).value().value_or(BoxValue::List{}).size(), 2u)
        << "the queue is stored";
}

// The same episode asked for twice while it waits or downloads is one job; the same id on
// another server is another download; once the job has ended it can be asked for again.
TEST(DownloadAction, AnItemWaitingOrDownloadingIsQueuedOnce)
{
    RecordingData data;
    InstalledNavigator nav;
    DownloadsNotifier &queue = data.container->get(downloadsProvider);
    const ContentItem episode(QStringLiteral("1001"), QStringLiteral("S1 E1"), std::nullopt,
                              QStringLiteral("http://127.0.0.1:9/series/u/p/1001.mkv"));
    const ContentItem elsewhere(QStringLiteral("1001"), QStringLiteral("S1 E1"), std::nullopt,
                                QStringLiteral("http://127.0.0.1:9/series/v/q/1001.mkv"));
    const QString first = DownloadAction::enqueueItem(*data.container, episode).valueOr(QString());
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(DownloadAction::enqueueItem(*data.container, episode).valueOr(QString()), first);
    EXPECT_TRUE(DownloadAction::enqueueAndTell(*data.container, episode));
    EXPECT_EQ(nav->messages.constLast(), QStringLiteral("Déjà dans les téléchargements : S1 E1"));
    EXPECT_EQ(nav->kinds.back(), MessageKind::Info);
    const QString other = DownloadAction::enqueueItem(*data.container, elsewhere).valueOr(QString());
    EXPECT_NE(other, first);
    EXPECT_EQ(queue.value().size(), 2u);

    // Nothing answers on port 9: the first download fails, and may be asked for again.
    ASSERT_TRUE(waitFor([&] { return queue.findJob(first)->status == DownloadStatus::failed; }, 30s));
    const QString again = DownloadAction::enqueueItem(*data.container, episode).valueOr(QString());
    EXPECT_FALSE(again.isEmpty());
    EXPECT_NE(again, first);
    EXPECT_EQ(queue.value().size(), 3u);
}

TEST(DownloadAction, RefusesWhatFfmpegMustNotBeGivenWithoutShowingSecrets)
{
    RecordingData data;
    InstalledNavigator nav;
    DownloadAction action;
    const struct {
        QVariant item;
        const char *why;
    } cases[] = {
        {QVariant::fromValue(makeContentItem(QStringLiteral("1"), QStringLiteral("Option"), std::nullopt,
                                             QStringLiteral("-i /etc/passwd"))),
         "option"},
        {QVariant::fromValue(makeContentItem(QStringLiteral("2"), QStringLiteral("Concat"), std::nullopt,
                                             QStringLiteral("concat:http://jean:motdepasse@h/movie/jean/motdepasse/1.mp4"))),
         "protocole"},
        {QVariant(), "rien"},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(action.enqueueItem(c.item)) << c.why;
    EXPECT_TRUE(data.container->get(downloadsProvider).value().empty());
    ASSERT_EQ(nav->messages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(nav->messages[i].startsWith(QStringLiteral("Error: "))) << nav->messages[i].toStdString();
        EXPECT_TRUE(nav->messages[i].contains(QString::fromLatin1(cases[i].why))) << nav->messages[i].toStdString();
        EXPECT_FALSE(nav->messages[i].contains(QStringLiteral("motdepasse"))) << nav->messages[i].toStdString();
        EXPECT_EQ(nav->kinds[size_t(i)], MessageKind::Error);
    }
}

} // namespace

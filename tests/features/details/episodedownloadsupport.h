#pragma once

// What the series page's download tests share: a series on a loopback panel, and a download
// runner kept busy so that what the page queues stays queued while a test looks at it.

#include "core/state/statecontainer.h"
#include "recording/downloads/downloadaction.h"
#include "recording/downloads/downloadsnotifier.h"

#include "support/fakextreamserver.h"
#include "support/testmedia.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace kelm::test {

// A series of the panel with `seasons` seasons of `episodes` episodes (ids season * 1000 +
// episode, extension "mkv"), its account in its extras.
inline ContentItemPtr panelSeries(FakeXtreamServer &panel, int seasons, int episodes)
{
    panel.answer(QStringLiteral("get_series_info"),
                 ScriptedResponse::json(FakeXtreamServer::longSeriesInfo(seasons, episodes)));
    ExtraMap extra;
    extra.insert(QStringLiteral("type"), QStringLiteral("series"));
    extra.insert(QStringLiteral("account_host"), panel.host());
    extra.insert(QStringLiteral("account_user"), panel.user());
    extra.insert(QStringLiteral("account_pass"), panel.pass());
    return makeContentItem(QStringLiteral("p1_") + QString::fromLatin1(FakeXtreamServer::LongSeriesId),
                           QStringLiteral("Longue"), QStringLiteral("S"), QString(), std::nullopt, std::nullopt,
                           extra);
}

// Queues a film that `media` sends over two minutes: it holds the runner for the test's length
// (the queue finishes its ffmpeg when the container goes).
inline void occupyDownloadRunner(StateContainer &container, LoopbackHttpServer &media)
{
    ClipSpec spec;
    spec.seconds = 4;
    const auto clip = TestMedia::clip(spec);
    ASSERT_TRUE(clip.ok()) << clip.errorMessage().toStdString();
    const QString path = QStringLiteral("/movie/u/p/busy.mp4");
    media.on(path, ScriptedResponse::file(clip.value(), "video/mp4")
                       .throttled(qMax<qint64>(1, QFileInfo(clip.value()).size() / 120)));
    const auto busy = DownloadAction::enqueueItem(
        container, ContentItem(QStringLiteral("busy"), QStringLiteral("Occupé"), QStringLiteral("Films"), media.url(path)));
    ASSERT_TRUE(busy.ok()) << busy.errorMessage().toStdString();
    ASSERT_EQ(container.get(downloadsProvider).currentJobId(), busy.value());
}

// The queued episodes, the film holding the runner left out: "<id>|<name>" each, in order.
inline QStringList queuedEpisodes(StateContainer &container)
{
    QStringList out;
    for (const DownloadJob &job : container.get(downloadsProvider).value())
        if (job.cid != u"busy")
            out << job.cid + u'|' + job.name;
    return out;
}

} // namespace kelm::test

/*
 * Turns a screen's wish to download one item or a selection into jobs on the notifier held by
 * downloadsProvider, and reports the outcome in the message bar. A value from QML is first read
 * into a ContentItem, then takes the same path as C++ callers: a check for an active job, the
 * enqueue, one message. Nothing is kept between calls. The duplicate check has to come before the
 * enqueue, which would change its answer.
 */
#include "recording/downloads/downloadaction.h"

#include "core/navigation/navigator.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"
#include "core/text/translate.h"
#include "recording/downloads/downloadsnotifier.h"
#include "recording/logging.h"

#include <QPair>
#include <QSet>

namespace kelm {

namespace {

// The item a screen handed over, or nothing it could be read from.
std::optional<ContentItem> itemOf(const QVariant &value)
{
    if (value.canConvert<ContentItemPtr>()) {
        // A null pointer ends the reading here and is not tried again as a map.
        if (const ContentItemPtr item = value.value<ContentItemPtr>())
            return *item;
        return std::nullopt;
    }
    const QVariantMap map = value.toMap();
    // A value that cannot become a map converts to an empty one, so this turns it away too.
    if (map.isEmpty())
        return std::nullopt;
    const QString logo = map.value(QStringLiteral("logo")).toString();
    return ContentItem(map.value(QStringLiteral("id")).toString(), map.value(QStringLiteral("name")).toString(),
                       std::nullopt, map.value(QStringLiteral("url")).toString(),
                       logo.isEmpty() ? std::nullopt : std::optional<QString>(logo));
}

QString uiText(StateContainer &container, const QString &key, const QStringList &args = {})
{
    // Without a language notifier the text still comes out, in French.
    Result<LanguageNotifier *> language = container.read(languageProvider);
    return language ? (*language)->translate(key, args) : translate(QStringLiteral("fr"), key, args);
}

bool alreadyQueued(StateContainer &container, const ContentItem &item)
{
    // An unreadable queue counts as "not queued"; the enqueue that follows reads the same provider
    // and brings back the error to show.
    Result<DownloadsNotifier *> queue = container.read(downloadsProvider);
    return queue && (*queue)->activeJobFor(item).has_value();
}

void tellRefused(const QString &why)
{
    qCWarning(lcRecording).noquote() << "⚠️ Téléchargement refusé : " + why;
    navigator().showMessage(QStringLiteral("Error: ") + why, MessageKind::Error);
}

} // namespace

Result<QString> DownloadAction::enqueueItem(StateContainer &container, const ContentItem &item)
{
    Result<DownloadsNotifier *> queue = container.read(downloadsProvider);
    if (!queue)
        return queue.error();
    return (*queue)->enqueueDownload(item);
}

bool DownloadAction::enqueueItem(const QVariant &value)
{
    StateContainer *container = StateContainer::current();
    const std::optional<ContentItem> item = itemOf(value);
    if (!item || !container) {
        // When both are missing, the item is the one named.
        tellRefused(!item ? QStringLiteral("rien à télécharger") : QStringLiteral("données indisponibles"));
        return false;
    }
    return enqueueAndTell(*container, *item);
}

bool DownloadAction::enqueueAndTell(StateContainer &container, const ContentItem &item)
{
    if (alreadyQueued(container, item)) {
        navigator().showMessage(uiText(container, QStringLiteral("download_already")) + QStringLiteral(" : ") + item.name,
                                MessageKind::Info);
        return true;
    }
    const Result<QString> queued = enqueueItem(container, item);
    if (!queued) {
        tellRefused(queued.errorMessage());
        return false;
    }
    navigator().showMessage(uiText(container, QStringLiteral("download_queued")) + QStringLiteral(" : ") + item.name,
                            MessageKind::Success);
    return true;
}

int DownloadAction::enqueueAllAndTell(StateContainer &container, const ContentList &items)
{
    int queued = 0;
    int already = 0;
    std::optional<QString> refusal;
    QSet<QPair<QString, QString>> seen;
    for (const ContentItemPtr &item : items) {
        // The id and url together tell items apart, so two entries with one id but different urls
        // are both tried. Null entries are skipped without being counted.
        if (!item || seen.contains({item->id, item->url}))
            continue;
        seen.insert({item->id, item->url});
        if (alreadyQueued(container, *item)) {
            ++already;
            continue;
        }
        const Result<QString> job = enqueueItem(container, *item);
        // A refusal does not stop the loop, and only the first reason is kept. Of three new items
        // with the second refused, the message is that refusal and the result is 2.
        if (job)
            ++queued;
        else if (!refusal)
            refusal = job.errorMessage();
    }
    // One message by rank: a refusal hides the counts, and new jobs hide the ones already there.
    // An empty selection shows nothing and gives 0.
    if (refusal)
        tellRefused(*refusal); // the others stay queued; the downloads screen lists them
    else if (queued > 0)
        navigator().showMessage(uiText(container, QStringLiteral("download_queued_many"), {QString::number(queued)}),
                                MessageKind::Success);
    else if (already > 0)
        navigator().showMessage(uiText(container, QStringLiteral("download_already")), MessageKind::Info);
    return queued;
}

} // namespace kelm

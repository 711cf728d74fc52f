#include "recording/downloads/downloadaction.h"

#include "core/navigation/navigator.h"
#include "core/state/statecontainer.h"
#include "core/text/languagenotifier.h"
#include "core/text/translate.h"
#include "recording/downloads/downloadsnotifier.h"
#include "recording/logging.h"

namespace kelm {

namespace {

// The item a screen handed over, or nothing it could be read from.
std::optional<ContentItem> itemOf(const QVariant &value)
{
    if (value.canConvert<ContentItemPtr>()) {
        if (const ContentItemPtr item = value.value<ContentItemPtr>())
            return *item;
        return std::nullopt;
    }
    const QVariantMap map = value.toMap();
    if (map.isEmpty())
        return std::nullopt;
    const QString logo = map.value(QStringLiteral("logo")).toString();
    return ContentItem(map.value(QStringLiteral("id")).toString(), map.value(QStringLiteral("name")).toString(),
                       std::nullopt, map.value(QStringLiteral("url")).toString(),
                       logo.isEmpty() ? std::nullopt : std::optional<QString>(logo));
}

QString uiText(StateContainer &container, const QString &key)
{
    Result<LanguageNotifier *> language = container.read(languageProvider);
    return language ? (*language)->translate(key) : translate(QStringLiteral("fr"), key);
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
        const QString why = !item ? QStringLiteral("rien à télécharger") : QStringLiteral("données indisponibles");
        qCWarning(lcRecording).noquote() << "⚠️ Téléchargement refusé : " + why;
        navigator().showMessage(QStringLiteral("Error: ") + why, MessageKind::Error);
        return false;
    }
    return enqueueAndTell(*container, *item);
}

bool DownloadAction::enqueueAndTell(StateContainer &container, const ContentItem &item)
{
    const Result<QString> queued = enqueueItem(container, item);
    if (!queued) {
        qCWarning(lcRecording).noquote() << "⚠️ Téléchargement refusé : " + queued.errorMessage();
        navigator().showMessage(QStringLiteral("Error: ") + queued.errorMessage(), MessageKind::Error);
        return false;
    }
    navigator().showMessage(uiText(container, QStringLiteral("download_queued")) + QStringLiteral(" : ") + item.name,
                            MessageKind::Success);
    return true;
}

} // namespace kelm

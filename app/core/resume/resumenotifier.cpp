#include "core/resume/resumenotifier.h"

#include "core/box/box.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/logging.h"

namespace kelm {

ResumeNotifier::ResumeNotifier(BoxStore *store, const Clock &clock)
    : StateHolder<ResumeMap>(ResumeMap{}), m_store(store), m_clock(clock)
{
}

Result<Box *> ResumeNotifier::resumeBox() const
{
    if (!m_store)
        return makeError(QStringLiteral("Box not found: %1").arg(BoxNames::resume));
    return m_store->box(BoxNames::resume);
}

void ResumeNotifier::loadResumeEntries()
{
    Result<Box *> box = resumeBox();
    if (!box) {
        qCWarning(lcCore) << "⏯️ Positions de lecture indisponibles:" << box.errorMessage();
        return;
    }
    const qint64 now = m_clock.nowMs();
    ResumeMap map;
    Result<std::vector<std::pair<BoxKey, BoxValue>>> stored = (*box)->toMap();
    if (!stored) {
        qCWarning(lcCore) << "⏯️ Positions de lecture indisponibles:" << stored.errorMessage();
        return;
    }
    for (const auto &[key, value] : *stored) {
        const QString id = key.isInt() ? QString::number(key.toInt()) : key.toText();
        if (std::optional<ResumeEntry> entry = resumeEntryFromValue(value, now))
            map.insert(id, *entry);
        else
            qCDebug(lcCore) << "⏯️ Position illisible ignorée:" << id;
    }
    publish(std::move(map));
}

void ResumeNotifier::removeResumeEntry(const QString &id)
{
    ResumeMap next = value();
    next.remove(id);
    publish(std::move(next));
    if (Result<Box *> box = resumeBox())
        (void)(*box)->remove(id);
}

double ResumeNotifier::savedSeconds(const QString &id) const
{
    auto it = value().constFind(id);
    return it == value().constEnd() ? 0 : it->seconds;
}

const Provider<ResumeNotifier> resumeProvider{
    "resumeProvider", [](StateContainer &c) -> Result<std::unique_ptr<ResumeNotifier>> {
        auto holder = std::make_unique<ResumeNotifier>(c.boxStore());
        holder->loadResumeEntries();
        return holder;
    }};

void ResumeService::remove(const QString &itemId)
{
    if (Result<ResumeNotifier *> holder = m_container.read(resumeProvider))
        (*holder)->removeResumeEntry(itemId);
}

const Provider<ResumeService> resumeServiceProvider{
    "resumeServiceProvider", [](StateContainer &c) -> Result<std::unique_ptr<ResumeService>> {
        return std::make_unique<ResumeService>(c);
    }};

} // namespace kelm

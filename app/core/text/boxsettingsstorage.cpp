#include "core/text/boxsettingsstorage.h"

#include "core/box/box.h"
#include "core/logging.h"

namespace kelm {

BoxValue BoxSettingsStorage::get(const QString &key, const BoxValue &fallback) const
{
    if (!m_box || !m_box->isOpen())
        return fallback;
    return m_box->get(BoxKey(key), fallback);
}

void BoxSettingsStorage::put(const QString &key, BoxValue value)
{
    if (!m_box || !m_box->isOpen()) {
        qCWarning(lcCore) << "⚠️ Réglage non enregistré (settingsBox fermée):" << key;
        return;
    }
    // Not awaited: the value is already visible to the next read. A failed write is only logged.
    m_box->put(BoxKey(key), std::move(value)).then(QtFuture::Launch::Sync, [key](const Result<void> &written) {
        if (!written)
            qCWarning(lcCore) << "⚠️ Écriture du réglage" << key << "échouée:" << written.errorMessage();
    });
}

} // namespace kelm

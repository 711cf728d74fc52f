/*
 * Carries out the untyped half of settings access, on which the typed templates of the class rest.
 * Each operation first looks up settingsBox, then reads, puts or removes one key by name. Lookup
 * errors go back to the caller as results or as finished futures. Failed writes and removals are
 * also logged when their future completes.
 */
#include "core/settings/settings.h"

#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/logging.h"
#include "core/state/statecontainer.h"

#include <QFuture>

namespace kelm {

Settings Settings::of(const StateContainer &container)
{
    return Settings(container.boxStore());
}

Result<Box *> Settings::box() const
{
    // A null store is answered here with an error, so the other methods need no check of their
    // own.
    if (!m_store)
        return makeError(QStringLiteral("Box not found: \"%1\" is not open.").arg(BoxNames::settings.toLower()));
    return m_store->box(BoxNames::settings);
}

Result<std::optional<BoxValue>> Settings::storedValue(const QString &name) const
{
    Result<Box *> settings = box();
    if (!settings)
        return settings.error();
    // Asked before get() to keep an absent key apart from a stored null: the first gives an empty
    // optional, the second an optional holding a null value, which contains() reports as stored.
    Result<bool> present = (*settings)->containsKey(name);
    if (!present)
        return present.error();
    if (!*present)
        return std::optional<BoxValue>();
    Result<BoxValue> stored = (*settings)->get(name);
    if (!stored)
        return stored.error();
    return std::optional<BoxValue>(std::move(stored).value());
}

BoxWrite Settings::writeValue(const QString &name, BoxValue value) const
{
    Result<Box *> settings = box();
    if (!settings) {
        qCWarning(lcCore).noquote() << QStringLiteral("⚠️ Réglage %1 non enregistré: %2").arg(name, settings.errorMessage());
        // The future is already finished, so a caller handles a closed box just like a failed
        // write.
        return QtFuture::makeReadyFuture(Result<void>(settings.error()));
    }
    BoxWrite written = (*settings)->put(name, std::move(value));
    // The name is captured by copy because the write may finish after this function has returned.
    written.then(QtFuture::Launch::Sync, [name](const Result<void> &result) {
        if (!result)
            qCWarning(lcCore).noquote() << QStringLiteral("⚠️ Écriture du réglage %1 échouée: %2").arg(name, result.errorMessage());
    });
    return written;
}

BoxWrite Settings::removeKey(const QString &name) const
{
    Result<Box *> settings = box();
    // Unlike in writeValue, a missing box is reported only through the returned future, with no
    // log line.
    if (!settings)
        return QtFuture::makeReadyFuture(Result<void>(settings.error()));
    BoxWrite removed = (*settings)->remove(name);
    removed.then(QtFuture::Launch::Sync, [name](const Result<void> &result) {
        if (!result)
            qCWarning(lcCore).noquote() << QStringLiteral("⚠️ Suppression du réglage %1 échouée: %2").arg(name, result.errorMessage());
    });
    return removed;
}

Error Settings::wrongKind(const QString &name, const char *kind)
{
    // Kind names such as "réel" hold accented letters, hence the UTF-8 decoding.
    return makeError(QStringLiteral("settingsBox: la clé %1 n'est pas de type %2").arg(name, QString::fromUtf8(kind)));
}

void Settings::logReadFailure(const QString &name, const QString &error)
{
    qCWarning(lcCore).noquote() << QStringLiteral("⚠️ Réglage %1 illisible, valeur par défaut utilisée: %2").arg(name, error);
}

} // namespace kelm

#pragma once

#include "core/box/boxstore.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"

#include <QTemporaryDir>

#include <optional>

namespace kelm::test {

// A settingsBox of its own, holding the account keys given (a missing optional leaves the key
// out).
struct SettingsFixture {
    SettingsFixture(std::optional<QString> host, std::optional<QString> user, std::optional<QString> pass)
    {
        store.initialise(dir.path());
        box = *store.open(QStringLiteral("settingsBox"));
        if (host)
            (void)box->put(SettingsKeys::xtreamHost.name, *host);
        if (user)
            (void)box->put(SettingsKeys::xtreamUser.name, *user);
        if (pass)
            (void)box->put(SettingsKeys::xtreamPass.name, *pass);
    }
    QTemporaryDir dir;
    BoxStore store;
    Box *box = nullptr;
    Settings settings{&store};
};

} // namespace kelm::test

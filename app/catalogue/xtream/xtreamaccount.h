#pragma once

#include "core/result.h"

#include <QString>

#include <optional>

namespace kelm {

class Settings;
class ContentItem;

// The three things every Xtream request needs. `host` is always in normal form
// (see normaliseXtreamHost); user and password are kept as the user typed them.
struct XtreamAccount {
    QString host;
    QString user;
    QString pass;

    friend bool operator==(const XtreamAccount &, const XtreamAccount &) = default;
};

// One trailing "/" removed, then "http://" in front unless the text already names
// the http or https scheme.
QString normaliseXtreamHost(const QString &host);

XtreamAccount makeXtreamAccount(const QString &host, const QString &user, const QString &pass);

// The single account the settings keep (xtream_host, xtream_user, xtream_pass, written
// together when an account is activated), host in normal form. None when xtream_host is
// missing or empty; an error when the host is set and the user name or password is missing.
Result<std::optional<XtreamAccount>> legacyXtreamAccount(const Settings &settings);

// The account an Xtream item was loaded from: its extras account_host (already in normal
// form), account_user and account_pass. None when the item carries no server.
std::optional<XtreamAccount> itemXtreamAccount(const ContentItem &item);

// The account to ask about an item: its own (itemXtreamAccount), so that a channel of one
// account never goes to another account's server; the settings' account (legacyXtreamAccount)
// for items that carry none, with its error.
Result<std::optional<XtreamAccount>> xtreamAccountForItem(const ContentItem &item, const Settings &settings);

} // namespace kelm

#pragma once

#include <QString>

namespace kelm {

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

} // namespace kelm

#include "catalogue/xtream/xtreamaccount.h"

namespace kelm {

QString normaliseXtreamHost(const QString &host)
{
    QString out = host;
    if (out.endsWith(u'/'))
        out.chop(1);
    // A bare "starts with http" test would leave hosts such as "httpstream.tv:8080"
    // without a scheme; only a real scheme prefix counts.
    if (!out.startsWith(u"http://", Qt::CaseInsensitive)
        && !out.startsWith(u"https://", Qt::CaseInsensitive))
        out.prepend(u"http://");
    return out;
}

XtreamAccount makeXtreamAccount(const QString &host, const QString &user, const QString &pass)
{
    return XtreamAccount{normaliseXtreamHost(host), user, pass};
}

} // namespace kelm

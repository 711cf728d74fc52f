/*
 * Looks up headers and query items in a recorded request.
 */
#include "support/recordedrequest.h"

namespace kelm::test {

// An absent header and one with an empty value both give an empty result; hasHeader() tells them
// apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString RecordedRequest::queryItem(const QString &name) const
{
    // The raw query is parsed on each call. "a%20b" comes back as "a b", but QUrlQuery leaves a
    // plus sign as it is.
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

bool RecordedRequest::hasQueryItem(const QString &name) const
{
    return QUrlQuery(query).hasQueryItem(name);
}

} // namespace kelm::test

#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace kelm::test {

// One request as the loopback server received it, for assertions after the fact.
struct RecordedRequest {
    QByteArray method;
    // The request target exactly as sent, e.g. "/player_api.php?username=a%20b".
    QByteArray target;
    // Percent-decoded path without the query.
    QString path;
    // Raw query without the leading "?".
    QString query;
    QByteArray httpVersion;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Serial number of the TCP connection, so a test can tell a reused connection from a new one.
    int connectionId = 0;

    // First value of a header, matched without regard to case; empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    // Fully decoded value of a query item; empty when absent.
    QString queryItem(const QString &name) const;
    bool hasQueryItem(const QString &name) const;
};

} // namespace kelm::test

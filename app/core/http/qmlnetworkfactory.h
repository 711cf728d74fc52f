#pragma once

#include <QQmlNetworkAccessManagerFactory>

namespace kelm {

// Makes the QML engine's clients (one per loader thread, owned by the engine) on the
// Images profile.
class AppNetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override;
};

} // namespace kelm

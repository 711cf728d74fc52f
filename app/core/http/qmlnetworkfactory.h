#pragma once

#include <QQmlNetworkAccessManagerFactory>

namespace kelm {

// Makes the QML engine's clients (images) through the app's one HTTP client factory.
class AppNetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager *create(QObject *parent) override;
};

} // namespace kelm

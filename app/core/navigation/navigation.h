#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kelm {

// The navigator for QML screens of every area:
//   Navigation.push("Kelm.Shell", "SettingsScreen", { initialTab: 0 })
//   Navigation.showMessage(Texts.tr("cache_cleared_msg"), Navigation.Success)
// Screens that hold a controller go through the controller instead.
class Navigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum Kind { Info, Success, Error, Notice };
    Q_ENUM(Kind)

    using QObject::QObject;
    static Navigation *create(QQmlEngine *, QJSEngine *) { return new Navigation; }

    Q_INVOKABLE void push(const QString &module, const QString &screen, const QVariantMap &properties = {});
    Q_INVOKABLE void replace(const QString &module, const QString &screen, const QVariantMap &properties = {});
    Q_INVOKABLE void replaceAll(const QString &module, const QString &screen, const QVariantMap &properties = {});
    Q_INVOKABLE void pop();
    Q_INVOKABLE void showMessage(const QString &text, int kind = Info);
};

} // namespace kelm

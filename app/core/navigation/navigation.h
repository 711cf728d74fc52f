#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kelm {

// The navigator for QML screens of every feature, with the routes Routes builds:
//   Navigation.push(Routes.settings(SettingsTab.Update))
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

    // `route` as Routes gives it; anything else is refused (and logged).
    Q_INVOKABLE void push(const QVariant &route);
    Q_INVOKABLE void replace(const QVariant &route);
    Q_INVOKABLE void replaceAll(const QVariant &route);
    Q_INVOKABLE void pop();
    // The screen on top (`screen`, or an object inside it) closes with `value` for whoever
    // waits for its result.
    Q_INVOKABLE void finish(QObject *screen, const QVariant &value = {});
    Q_INVOKABLE void showMessage(const QString &text, int kind = Info);
};

// The routes for QML: each returns a value to hand to Navigation.
class QmlRoutes : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Routes)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QVariant chooseAccount() const;
    Q_INVOKABLE QVariant home() const;
    // A tab outside the tab bar opens the nearest one.
    Q_INVOKABLE QVariant settings(int tab = 0) const;
    Q_INVOKABLE QVariant speedTest() const;
};

} // namespace kelm

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kelm {

// Whether the modal loading dialog of an account activation covers the window. The
// activation shows and closes it; the root binds ProfileLoadingDialog to it.
class ProfileLoading : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    static ProfileLoading &instance();
    static ProfileLoading *create(QQmlEngine *, QJSEngine *);

    bool shown() const { return m_shown; }
    void show() { setShown(true); }
    void close() { setShown(false); }

Q_SIGNALS:
    void shownChanged();

private:
    // No default constructor: QML must take the one instance from create().
    explicit ProfileLoading(QObject *parent) : QObject(parent) {}
    void setShown(bool shown);

    bool m_shown = false;
};

} // namespace kelm

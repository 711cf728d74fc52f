#pragma once

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class QQmlEngine;
class QJSEngine;

namespace kelm {

// How long the loading dialog shows before it offers to cancel: a normal load is over by then.
inline constexpr std::chrono::milliseconds CancelOfferDelay{5000};

// Whether the modal loading dialog of an account activation covers the window, and whether it
// offers to cancel. The activation shows and closes it and listens for cancelRequested; the
// root binds ProfileLoadingDialog to it.
class ProfileLoading : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool cancelOffered READ cancelOffered NOTIFY cancelOfferedChanged)

public:
    static ProfileLoading &instance();
    static ProfileLoading *create(QQmlEngine *, QJSEngine *);

    bool shown() const { return m_shown; }
    bool cancelOffered() const { return m_cancelOffered; }
    // Shows the dialog; it offers to cancel once it has been up for the offer delay.
    void show();
    // CancelOfferDelay unless set (tests shorten it).
    void setCancelOfferDelay(std::chrono::milliseconds delay) { m_offerDelay = delay; }
    void close() { setShown(false); }

    // The dialog's cancel button: asks the activation to give up (only once it is offered).
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void shownChanged();
    void cancelOfferedChanged();
    void cancelRequested();

private:
    // No default constructor: QML must take the one instance from create().
    explicit ProfileLoading(QObject *parent);
    void setShown(bool shown);
    void setCancelOffered(bool offered);

    bool m_shown = false;
    bool m_cancelOffered = false;
    QTimer m_offerTimer;
    std::chrono::milliseconds m_offerDelay = CancelOfferDelay;
};

} // namespace kelm

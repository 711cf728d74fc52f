#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>

namespace kelm {

// Turns the accepted()/rejected() signals of a Qt Quick dialog into a future: true when
// accepted, false when rejected or when the dialog goes away unanswered.
class DialogOutcome : public QObject {
    Q_OBJECT
public:
    explicit DialogOutcome(QObject *dialog);
    ~DialogOutcome() override;

    QFuture<bool> future() { return m_promise.future(); }

private Q_SLOTS:
    void onAccepted() { finish(true); }
    void onRejected() { finish(false); }

private:
    void finish(bool accepted);

    QPromise<bool> m_promise;
    bool m_done = false;
};

} // namespace kelm

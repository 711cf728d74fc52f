#pragma once

#include "core/clock.h"
#include "core/http/httpprofile.h"

#include <QColor>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <memory>

class QNetworkAccessManager;

namespace kelm {

class StateContainer;

// Behind the speed test page: measures how fast a stream of the user's server (or the CDN test
// endpoint) downloads, for at most the measurement length, and gives a verdict.
//
// Each run is its own: cancelling one, or closing the page, aborts its request at once and it
// never changes the page again, also when a new run has started meanwhile. The measured
// address is never shown nor logged; the page shows the target's label only.
class SpeedTestController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(double mbps READ mbps NOTIFY changed)
    Q_PROPERTY(double gaugeProgress READ gaugeProgress NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QColor statusColour READ statusColour NOTIFY changed)
    Q_PROPERTY(QString verdictText READ verdictText NOTIFY changed)
    Q_PROPERTY(QString targetLabel READ targetLabel NOTIFY changed)
    // What the page shows, derived from the fields above.
    Q_PROPERTY(bool showTarget READ showTarget NOTIFY changed)
    Q_PROPERTY(double ringValue READ ringValue NOTIFY changed)
    Q_PROPERTY(QColor ringColour READ ringColour NOTIFY changed)
    Q_PROPERTY(QString mbpsText READ mbpsText NOTIFY changed)

public:
    // Lengths of a run; tests shorten them.
    struct Timing {
        std::chrono::milliseconds measure{10000};
        std::chrono::milliseconds connect{5000};
        std::chrono::milliseconds failureHold{1000};
    };

    explicit SpeedTestController(QObject *parent = nullptr);
    SpeedTestController(StateContainer *container, QObject *parent);
    ~SpeedTestController() override;

    bool testing() const { return m_testing; }
    double mbps() const { return m_mbps; }
    double gaugeProgress() const { return m_gaugeProgress; }
    QString statusText() const { return m_statusText; }
    QColor statusColour() const { return m_statusColour; }
    QString verdictText() const { return m_verdictText; }
    QString targetLabel() const { return m_targetLabel; }
    bool showTarget() const;
    double ringValue() const;
    QColor ringColour() const;
    QString mbpsText() const;

    // The start button: one measurement, to its end.
    QCoro::Task<void> runSpeedTest();
    Q_INVOKABLE void start();
    // The cancel button.
    Q_INVOKABLE void cancelSpeedTest();
    // The back button: the measurement ends at once and the page's route goes.
    Q_INVOKABLE void close();
    // A remote action on the page: back closes it; true when handled.
    Q_INVOKABLE bool handleAction(int action);
    // Sets the verdict for a final rate.
    void finishSpeedTest(double mbps);

    // For tests: the client requests go through (one trusting a test authority), the lengths
    // of a run and the clock of the cache-busting parameter.
    void setClient(QNetworkAccessManager *client) { m_client = client; }
    void setTiming(Timing timing) { m_timing = timing; }
    void setClock(const Clock *clock) { m_clock = clock; }

Q_SIGNALS:
    void changed();

private:
    struct Run;
    QString text(const QString &key) const;
    bool isLive(const std::shared_ptr<Run> &run) const;
    void endRun(const std::shared_ptr<Run> &run);

    QPointer<StateContainer> m_container;
    QPointer<QNetworkAccessManager> m_client;
    Timing m_timing;
    const Clock *m_clock;
    std::shared_ptr<Run> m_run;

    bool m_testing = false;
    double m_mbps = 0.0;
    double m_gaugeProgress = 0.0;
    QString m_statusText;
    QColor m_statusColour{0x9E, 0x9E, 0x9E};
    QString m_verdictText;
    QString m_targetLabel = QStringLiteral("?");
};

} // namespace kelm

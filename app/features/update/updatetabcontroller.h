#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StateContainer;

// Behind the update tab of the settings screen: the installed version and its check button,
// the check's answer, and the installer download with its launch. The download's state
// belongs to the process, so leaving the tab and coming back shows it as it runs.
class UpdateTabController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString currentVersionText READ currentVersionText CONSTANT)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY changed)
    // No update host is configured: nothing was asked, so the tab does not say "up to date".
    Q_PROPERTY(bool notSetUp READ notSetUp NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString date READ date NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(bool mandatory READ mandatory NOTIFY changed)
    // "idle", "downloading", "done" or "error".
    Q_PROPERTY(QString downloadState READ downloadState NOTIFY changed)
    // The bar: 1.0 once done; the percentage beside it ("33%", "100%").
    Q_PROPERTY(double barValue READ barValue NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    // The UI text key of the red line in the error state.
    Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)

public:
    explicit UpdateTabController(QObject *parent = nullptr);
    UpdateTabController(StateContainer *container, QObject *parent);

    QString currentVersionText() const;
    bool checking() const;
    bool hasUpdate() const;
    bool notSetUp() const;
    QString version() const;
    QString date() const;
    QString notes() const;
    bool mandatory() const;
    QString downloadState() const;
    double barValue() const;
    QString percentText() const;
    QString errorKey() const;

    // The check button: a forced check; ignored while one runs.
    Q_INVOKABLE void check();
    // The install button: downloads the offered release's installer (idle or error only).
    Q_INVOKABLE void install();
    // The launch button: starts the downloaded installer, which ends the app.
    Q_INVOKABLE void launch();
    // The panel's one button: launch once done, else install.
    Q_INVOKABLE void installOrLaunch();

Q_SIGNALS:
    void changed();

private:
    QPointer<StateContainer> m_container;
};

} // namespace kelm

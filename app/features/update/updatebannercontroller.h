#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StateContainer;

// Behind the update banner of the home screen: the release the update check found, and the
// banner's own dismissed flag, which lasts as long as the banner (a new home screen shows it
// again). A mandatory release can't be dismissed.
class UpdateBannerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A release is there and the banner was not dismissed.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool dismissed READ dismissed NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    // The notes cut to their first two lines, with an ellipsis when more follow.
    Q_PROPERTY(QString notesPreview READ notesPreview NOTIFY changed)
    Q_PROPERTY(bool mandatory READ mandatory NOTIFY changed)

public:
    explicit UpdateBannerController(QObject *parent = nullptr);
    UpdateBannerController(StateContainer *container, QObject *parent);

    bool shown() const;
    bool dismissed() const { return m_dismissed; }
    QString version() const;
    QString notes() const;
    QString notesPreview() const;
    bool mandatory() const;

    // Hides the banner for the rest of its life; ignored for a mandatory release.
    Q_INVOKABLE void markDismissed();

Q_SIGNALS:
    void changed();

private:
    QPointer<StateContainer> m_container;
    bool m_dismissed = false;
};

} // namespace kelm

#pragma once

#include "catalogue/catchup/catchuplisting.h"
#include "core/clock.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace kelm {

class StateContainer;

// The catch-up screen without its pixels: the channel's archive as the panel keeps it, newest
// first, loaded once when the screen opens, and the REPLAY player of a row. A row outside the
// channel's archive, or without a readable end, is never sent to the server: it says so in a
// bar, or does nothing.
class CatchupController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A ContentList of one item: the channel.
    Q_PROPERTY(QVariant channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(QString title READ title NOTIFY channelChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY listingChanged)
    // One map a row: title, when, description.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY listingChanged)
    Q_PROPERTY(QString barText READ barText NOTIFY barChanged)
    Q_PROPERTY(bool barVisible READ barVisible NOTIFY barChanged)

public:
    explicit CatchupController(QObject *parent = nullptr);
    ~CatchupController() override;

    // For tests: the time of "now" for the listing and the replays, and the panel's options.
    void setClock(const Clock &clock) { m_clock = &clock; }
    void setApiOptions(XtreamApiOptions options) { m_options = std::move(options); }

    QVariant channel() const;
    // Setting the channel loads its archive.
    void setChannel(const QVariant &channel);
    QString title() const;
    bool loading() const { return m_loading; }
    QVariantList rows() const;
    const CatchupListing &listing() const { return m_listing; }
    QString barText() const { return m_barText; }
    bool barVisible() const { return m_barTimer.isActive(); }

    // A tap on a row: its REPLAY item in a player on top of this screen.
    Q_INVOKABLE void play(int row);
    Q_INVOKABLE void close();
    // A remote action on the screen: back closes it.
    Q_INVOKABLE bool handleAction(int action);

    QCoro::Task<void> load();

Q_SIGNALS:
    void channelChanged();
    void listingChanged();
    void barChanged();

private:
    const Clock *m_clock = &systemClock();
    QPointer<StateContainer> m_container;
    XtreamApiOptions m_options;
    ContentItemPtr m_channel;
    bool m_loading = true;
    bool m_closed = false;
    CatchupListing m_listing;
    QString m_barText;
    QTimer m_barTimer;
};

} // namespace kelm

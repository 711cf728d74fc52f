#pragma once

#include "core/startup/popoutarguments.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QWindow;

namespace kelm {

// The pop-out window without its pixels: the channels it was started with and the one shown,
// the overlay that shows while the pointer moves and hides 4 s after the last move, full
// screen, the window drag and the end of the process. It reads no setting and stores nothing.
class PopoutController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pop-out start")
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(QString channelName READ channelName NOTIFY indexChanged)
    Q_PROPERTY(QString channelUrl READ channelUrl NOTIFY channelUrlChanged)
    // The window's surface is made for each address: one entry, replaced only when the address
    // changes (a step that lands on the same address keeps the surface playing).
    Q_PROPERTY(QStringList surfaceUrls READ surfaceUrls NOTIFY channelUrlChanged)
    Q_PROPERTY(double volume READ volume CONSTANT)
    // Empty: the engine's default output.
    Q_PROPERTY(QString audioDevice READ audioDevice CONSTANT)
    Q_PROPERTY(bool overlayVisible READ overlayVisible NOTIFY overlayVisibleChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)

public:
    explicit PopoutController(PopoutArguments arguments, QObject *parent = nullptr);
    ~PopoutController() override;

    bool ready() const { return m_ready; }
    int index() const { return m_index; }
    int count() const { return int(m_arguments.channels.size()); }
    // "Chaîne" for a channel without a name.
    QString channelName() const;
    // Empty for a channel without an address.
    QString channelUrl() const;
    QStringList surfaceUrls() const { return {channelUrl()}; }
    double volume() const { return m_arguments.volume; }
    QString audioDevice() const { return m_arguments.audioDevice.value_or(QString()); }
    bool overlayVisible() const { return m_overlayVisible; }
    bool fullScreen() const { return m_fullScreen; }

    // Prepares the window (800x450, centred on its screen, no title bar), shows it and gives it
    // the focus; then the window is ready and the overlay shows.
    void showWindow(QWindow *window);

    // The overlay shows and hides again 4 s later; a new call starts the 4 s again.
    Q_INVOKABLE void showOverlay();
    // The pointer left the window: the overlay goes at once.
    Q_INVOKABLE void hideOverlay();
    // Round the list, both ways.
    Q_INVOKABLE void nextChannel();
    Q_INVOKABLE void previousChannel();
    // A pan on the drag strip or the middle area: the window moves with the pointer.
    Q_INVOKABLE void startDrag();
    Q_INVOKABLE void toggleFullScreen();
    // The close icon: the process ends with exit code 0.
    Q_INVOKABLE void close();
    // An error of the surface: logged, never shown; the window stays.
    Q_INVOKABLE void logError(const QString &message);
    // The surface drew its first picture.
    Q_INVOKABLE void notePlaying();

    // For tests: the overlay's time to hide, and what is left of it (-1 when not running).
    void setOverlayHideMs(int ms) { m_overlayTimer.setInterval(ms); }
    int overlayRemainingMs() const { return m_overlayTimer.remainingTime(); }

    static constexpr int overlayHideMs = 4000;
    static constexpr int windowWidth = 800;
    static constexpr int windowHeight = 450;

Q_SIGNALS:
    void readyChanged();
    void indexChanged();
    void channelUrlChanged();
    void overlayVisibleChanged();
    void fullScreenChanged();
    // The process should end with this code.
    void exitRequested(int exitCode);

private:
    void step(int delta);
    void setOverlayVisible(bool visible);
    const PopoutChannel *current() const;

    PopoutArguments m_arguments;
    int m_index = 0;
    bool m_ready = false;
    bool m_overlayVisible = false;
    bool m_fullScreen = false;
    QTimer m_overlayTimer;
    QPointer<QWindow> m_window;
};

} // namespace kelm

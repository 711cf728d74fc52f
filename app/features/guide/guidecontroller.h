#pragma once

#include "catalogue/catchup/replayrefusal.h"
#include "catalogue/guide/grid/guidegrid.h"
#include "catalogue/guide/grid/guidenavigation.h"
#include "catalogue/models/contentitemmodel.h"
#include "core/clock.h"
#include "core/records/epgprogramme.h"
#include "playback/session/playbacksession.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace kelm {

class StateContainer;

// The guide screen without its pixels: the grid of the catalogue view's channels over the
// guide (rows laid out by GuideGrid, drawn by GuideRowItem), the header panel's programme, the
// preview channel and its session, the keyboard's moves and where they scroll to, the replay
// dialog and the bar that says why a programme cannot be replayed.
//
// Opened by the player as its channel picker, it finishes with the previewed channel when the
// preview is chosen, and a replay takes the player's place; opened from the sidebar, both open
// a player on top of the screens below the guide.
class GuideController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A ContentList of none or one item: the channel previewed first.
    Q_PROPERTY(QVariant preview READ preview WRITE setPreview NOTIFY previewChanged)
    Q_PROPERTY(bool picksForPlayer READ picksForPlayer WRITE setPicksForPlayer NOTIFY picksForPlayerChanged)
    // The screen item, for the navigator's finish().
    Q_PROPERTY(QObject *screen READ screen WRITE setScreen NOTIFY screenChanged)

    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY bodyChanged)
    Q_PROPERTY(kelm::ContentItemModel *channels READ channels CONSTANT)
    Q_PROPERTY(int gridWidth READ gridWidth NOTIFY windowChanged)
    Q_PROPERTY(QVariantList timeSlots READ timeSlots NOTIFY windowChanged)
    Q_PROPERTY(double backgroundOpacity READ backgroundOpacity NOTIFY backgroundOpacityChanged)

    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedTitle READ selectedTitle NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedTimes READ selectedTimes NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedDescription READ selectedDescription NOTIFY selectionChanged)

    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY previewChanged)
    Q_PROPERTY(QString previewName READ previewName NOTIFY previewChanged)
    Q_PROPERTY(kelm::PlaybackSession *previewSession READ previewSession CONSTANT)

    Q_PROPERTY(int focusRow READ focusRow NOTIFY focusChanged)

    Q_PROPERTY(QString barText READ barText NOTIFY barChanged)
    Q_PROPERTY(bool barVisible READ barVisible NOTIFY barChanged)
    Q_PROPERTY(bool replayDialogOpen READ replayDialogOpen NOTIFY replayDialogChanged)
    Q_PROPERTY(QString replayTitle READ replayTitle NOTIFY replayDialogChanged)

public:
    // What fills the space under the header panel.
    enum Body { Loading, Error, NoChannel, Grid };
    Q_ENUM(Body)

    static constexpr int barMs = 4000;
    static constexpr int replayOpenDelayMs = 100;
    static constexpr int previewTimeoutSeconds = 10;

    explicit GuideController(QObject *parent = nullptr);
    ~GuideController() override;

    // For tests: the clock of the window, the cell states and the replays. The window is fixed
    // anew from it.
    void setClock(const Clock &clock);
    const Clock &clock() const { return *m_clock; }

    QVariant preview() const;
    void setPreview(const QVariant &preview);
    bool picksForPlayer() const { return m_picksForPlayer; }
    void setPicksForPlayer(bool picks);
    QObject *screen() const { return m_screen; }
    void setScreen(QObject *screen);

    GuideGrid &grid() { return *m_grid; }
    Body body() const { return m_body; }
    QString errorText() const { return m_errorText; }
    ContentItemModel *channels() const { return m_channels; }
    int gridWidth() const { return m_grid->window().widthPx(); }
    QVariantList timeSlots() const;
    double backgroundOpacity() const { return m_opacity; }

    bool hasSelection() const { return m_grid->selectedProgramme() != nullptr; }
    QString selectedTitle() const;
    QString selectedTimes() const;
    QString selectedDescription() const;

    bool hasPreview() const { return m_grid->previewItem() != nullptr; }
    QString previewName() const;
    PlaybackSession *previewSession() const { return m_previewSession; }

    int focusRow() const { return m_grid->focus().row; }
    GuideViewport viewport() const { return m_viewport; }

    QString barText() const { return m_barText; }
    bool barVisible() const { return m_barTimer.isActive(); }
    bool replayDialogOpen() const { return m_replay.has_value(); }
    QString replayTitle() const;

    // The part of the rows shown, in grid pixels; the screen tells it on every scroll and resize.
    Q_INVOKABLE void setViewport(double x, double y, double width, double height);
    // Where the grid opens once its size is known: now a third of the width from the left edge,
    // the focus on the previewed channel's programme on air (or the first channel's).
    Q_INVOKABLE void openAtNow();

    // The keys of the grid: true when a move ran (arrows and Page Up/Down by their bindings).
    Q_INVOKABLE bool moveKey(int qtKey, int modifiers);
    // A remote action raised at the grid or the screen (Page Up/Down, back); true when used.
    Q_INVOKABLE bool handleAction(int action);
    // Enter and held Enter on the focused cell. Enter on the programme on air once it is
    // selected and previewed chooses the preview.
    Q_INVOKABLE void activateFocused();
    Q_INVOKABLE void longPressFocused();
    // A tap and a long press at x (grid pixels) in a row; the cell there takes the focus too.
    Q_INVOKABLE void tapAt(int row, double x);
    Q_INVOKABLE void longPressAt(int row, double x);

    // The preview was chosen: back to the player with it, or a player of it on top.
    Q_INVOKABLE void choosePreview();
    // Back: closes the guide without a result.
    Q_INVOKABLE void close();

    Q_INVOKABLE void confirmReplay();
    Q_INVOKABLE void cancelReplay();
    // The replay dialog's work to its end (the screen may be gone when it ends).
    QCoro::Task<void> launchReplay();

Q_SIGNALS:
    void previewChanged();
    // The time axis moved (a test's clock).
    void windowChanged();
    void picksForPlayerChanged();
    void screenChanged();
    void bodyChanged();
    void backgroundOpacityChanged();
    void selectionChanged();
    void focusChanged();
    void barChanged();
    void replayDialogChanged();
    // The screen should scroll the rows to (x, y).
    void scrollRequested(double x, double y);
    // One row's cells look different; its layout is the same.
    void rowChanged(int row);
    // Every row is laid out anew.
    void rowsReset();

private:
    struct ReplayRequest {
        ContentItem channel;
        ProgrammeList programmes;
        int chosen = -1;
    };

    void buildGrid();
    void followState();
    void applyChannels();
    void applyGuide();
    void applySettings();
    void refreshBody();
    void moveBy(GuideMove move);
    void applyViewport(const GuideViewport &viewport);
    GuideCellRef cellAt(int row, double x);
    void longPress(GuideCellRef cell);
    void showBar(const QString &textKey);
    void previewItemChanged();
    void finishWith(std::optional<ContentItemPtr> result);

    const Clock *m_clock = &systemClock();
    QPointer<StateContainer> m_container;
    std::unique_ptr<GuideGrid> m_grid;
    ContentItemModel *m_channels;
    PlaybackSession *m_previewSession;
    ContentItemPtr m_initialPreview;
    bool m_picksForPlayer = false;
    QPointer<QObject> m_screen;
    bool m_closed = false;

    Body m_body = Loading;
    QString m_errorText;
    double m_opacity = 0.95;
    GuideViewport m_viewport;
    bool m_opened = false;

    QString m_barText;
    QTimer m_barTimer;
    std::optional<ReplayRequest> m_replay;
};

} // namespace kelm

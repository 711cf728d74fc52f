#pragma once

#include "catalogue/models/contentitemmodel.h"
#include "playback/surface/videofit.h"

#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// What the player shows beside and over its picture: the right side panel (programmes or the
// list's items), the left item list that the pointer opens from the window's edge, and the
// picture format. The controller reads the panels' state for its auto-hide, its info action,
// its taps and its wheel.
class PlayerPanels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the player controller owns its panels")
    Q_PROPERTY(bool sidePanelOpen READ sidePanelOpen NOTIFY sidePanelOpenChanged)
    Q_PROPERTY(bool itemListOpen READ itemListOpen NOTIFY itemListChanged)
    Q_PROPERTY(bool pointerOverItemList READ pointerOverItemList NOTIFY itemListChanged)
    Q_PROPERTY(kelm::VideoFit::Fit fit READ fit NOTIFY fitChanged)
    // The items of the list being played, for the rows of both panels.
    Q_PROPERTY(kelm::ContentItemModel *items READ items CONSTANT)

public:
    static constexpr int itemListHideMs = 300;
    static constexpr int itemListRowHeight = 60;

    explicit PlayerPanels(QObject *parent = nullptr);

    bool sidePanelOpen() const { return m_sidePanelOpen; }
    bool itemListOpen() const { return m_itemListOpen; }
    bool pointerOverItemList() const { return m_pointerOverItemList; }
    VideoFit::Fit fit() const { return m_fit; }
    ContentItemModel *items() { return &m_items; }
    void setItems(const ContentList &items);

    // The side panel button: opens or closes the panel (the controls show, see sidePanelToggled).
    Q_INVOKABLE void toggleSidePanel();
    Q_INVOKABLE void closeSidePanel();

    // The pointer reached the strip at the window's left edge.
    Q_INVOKABLE void openItemList();
    Q_INVOKABLE void pointerEnteredItemList();
    // The list closes 300 ms later unless the pointer comes back.
    Q_INVOKABLE void pointerLeftItemList();
    // The screen is closing: nothing fires any more.
    void close();

    // The item list's scroll offset that brings the row of `index` to the window's middle,
    // within 0 and the largest offset.
    Q_INVOKABLE static double itemListScrollFor(int index, double windowHeight, double contentHeight,
                                                double viewHeight);

    // Back and info close a panel or sheet that holds the keys.
    Q_INVOKABLE static bool closesPanel(int action);

    // The picture format button: contain, cover, fill, then contain again; gives the toast.
    Q_INVOKABLE QString cycleAspectFormat();

Q_SIGNALS:
    void sidePanelOpenChanged();
    // The side panel button was pressed: the controls show.
    void sidePanelToggled();
    void itemListChanged();
    void fitChanged();

private:
    void setSidePanelOpen(bool open);

    bool m_sidePanelOpen = false;
    bool m_itemListOpen = false;
    bool m_pointerOverItemList = false;
    bool m_closed = false;
    VideoFit::Fit m_fit = VideoFit::Contain;
    QTimer m_itemListHideTimer;
    ContentItemModel m_items;
};

} // namespace kelm

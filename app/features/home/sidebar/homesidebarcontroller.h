#pragma once

#include "features/home/sidebar/sidebarentrymodel.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StateContainer;

// Behind the home sidebar: its entry list (from the catalogue's group lists, the favourites
// and the parental lock), the one value it writes (the selected category), its narrow form
// with the auto-hide after sidebar_autohide_delay, and the tools list.
class HomeSidebarController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool collapsed READ collapsed NOTIFY stateChanged)
    Q_PROPERTY(bool toolsOpen READ toolsOpen NOTIFY stateChanged)
    Q_PROPERTY(SidebarEntryModel *entries READ entries CONSTANT)
    // The favourites icon is amber when not selected and its label says "Fav" (French,
    // English, Spanish), grey otherwise.
    Q_PROPERTY(bool favoritesAmber READ favoritesAmber NOTIFY entriesChanged)
    // The tools list the composition fills: {id, label, icon, danger, accessory}.
    Q_PROPERTY(QVariantList tools READ tools NOTIFY entriesChanged)
    // Whether the auto-hide is counting, and its length in ms (for the tests and the look).
    Q_PROPERTY(bool autoHidePending READ autoHidePending NOTIFY stateChanged)

public:
    explicit HomeSidebarController(QObject *parent = nullptr);
    HomeSidebarController(StateContainer *container, QObject *parent);
    ~HomeSidebarController() override;

    bool collapsed() const { return m_collapsed; }
    bool toolsOpen() const { return m_toolsOpen; }
    SidebarEntryModel *entries() { return &m_entries; }
    bool favoritesAmber() const;
    QVariantList tools() const;
    bool autoHidePending() const { return m_autoHide.isActive(); }
    int autoHideInterval() const { return m_autoHide.interval(); }

    // The idle time before collapsing: sidebar_autohide_delay in ms (0 gives 300 ms), or -1 for
    // never. Read at each use, so a new value applies at the next restart.
    int autoHideDelayMs() const;

    Q_INVOKABLE void wakeSidebar();
    Q_INVOKABLE void restartSidebarAutoHide();
    Q_INVOKABLE void expandSidebarOnHover();
    Q_INVOKABLE void toggleSidebar();
    Q_INVOKABLE void toggleToolsMenu();
    void collapseSidebarOnTimeout();
    // The keyboard focus entering (true) or leaving (false) the sidebar. While it is inside,
    // the sidebar stays wide as it does under a moving pointer; leaving starts the idle time.
    Q_INVOKABLE void setFocusInside(bool inside);

    // "All" and the favourites: never asks for the PIN.
    Q_INVOKABLE void selectSidebarEntry(const QString &key);
    // A category row: selected at once, or, when the parental lock holds it, after the PIN
    // dialog (pinRequested, then finishPinRequest with its answer).
    Q_INVOKABLE void selectCategoryWithPin(const QString &name);
    Q_INVOKABLE void finishPinRequest(bool unlocked);
    // A section title opened or closed by the user.
    Q_INVOKABLE void toggleSection(const QString &sectionId);

    // A tools entry by id ("settings", "speed_test", "logout"); an unknown id opens nothing.
    Q_INVOKABLE void openToolEntry(const QString &toolId);

Q_SIGNALS:
    void stateChanged();
    void entriesChanged();
    void pinRequested(const QString &category);

private:
    void scheduleRebuild();
    void rebuild();
    void setCollapsed(bool collapsed);
    // The sections shown anew start open when they hold the selected category.
    void resetOpenSections();
    QString selectedCategory() const;
    void select(const QString &category);

    QPointer<StateContainer> m_container;
    SidebarEntryModel m_entries;
    QTimer m_autoHide;
    bool m_collapsed = false;
    bool m_toolsOpen = false;
    bool m_rebuildPending = false;
    bool m_focusInside = false;
    QSet<QString> m_openSections;
    // Sections shown since the sidebar last widened, so a section appearing later starts right.
    QSet<QString> m_shownSections;
    QString m_pendingCategory;
};

} // namespace kelm

#pragma once

#include "catalogue/organiser/grouporganizer.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kelm {

class FileDialogs;
class StateContainer;

// Behind the group organiser page: the organiser of the active account's groups, the filtered
// playlist export, "save and exit" and the back control (which saves nothing).
class GroupOrganizerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelm::GroupOrganizer *organizer READ organizer CONSTANT)
    // The page's item: the file dialog of the export opens over it.
    Q_PROPERTY(QQuickItem *screen READ screen WRITE setScreen NOTIFY screenChanged)

public:
    explicit GroupOrganizerController(QObject *parent = nullptr);
    GroupOrganizerController(StateContainer *container, QObject *parent);

    GroupOrganizer *organizer() const { return m_organizer; }
    QQuickItem *screen() const { return m_screen; }
    void setScreen(QQuickItem *screen);

    // Reads the groups; the page calls it once its first frame is drawn.
    Q_INVOKABLE void load();
    // "Sauvegarder et Quitter": the order stored, the page closed.
    Q_INVOKABLE void saveAndExit();
    // The back control: the page closes, the order as it was.
    Q_INVOKABLE void close();
    Q_INVOKABLE bool handleAction(int action);

    // The filtered M3U export: what is not hidden, to a file the user chooses.
    Q_INVOKABLE void exportFilteredM3u();
    QCoro::Task<> exportFilteredM3uTask();
    void setFileDialogs(std::shared_ptr<FileDialogs> dialogs) { m_dialogs = std::move(dialogs); }

Q_SIGNALS:
    void screenChanged();

private:
    StateContainer *m_container;
    GroupOrganizer *m_organizer = nullptr;
    QPointer<QQuickItem> m_screen;
    std::shared_ptr<FileDialogs> m_dialogs;
};

} // namespace kelm

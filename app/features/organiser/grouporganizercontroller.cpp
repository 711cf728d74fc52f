/*
 * Connects the organiser page to a GroupOrganizer, the navigator and the file dialogs. The
 * organiser exists only when there is a state container, and load() must have filled it before
 * saveAndExit() does anything. The export is a coroutine that waits for the user's choice of file,
 * during which the page may be destroyed.
 */
#include "features/organiser/grouporganizercontroller.h"

#include "catalogue/m3u/m3uwriter.h"
#include "core/files/filedialogs.h"
#include "core/input/appaction.h"
#include "core/navigation/navigator.h"
#include "core/state/statecontainer.h"
#include "features/organiser/logging.h"
#include "ui/files/quickfiledialogs.h"

namespace kelm {

GroupOrganizerController::GroupOrganizerController(QObject *parent)
    : GroupOrganizerController(StateContainer::current(), parent)
{
}

GroupOrganizerController::GroupOrganizerController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
    // Without a container m_organizer stays null, and load, save and export check for that.
    if (m_container)
        m_organizer = new GroupOrganizer(*m_container, this);
    else
        qCWarning(lcOrganiser) << "🗂️ Organiseur sans état de l'application";
}

void GroupOrganizerController::setScreen(QQuickItem *screen)
{
    if (m_screen == screen)
        return;
    m_screen = screen;
    Q_EMIT screenChanged();
}

void GroupOrganizerController::load()
{
    // A second call leaves the loaded groups alone, so an order being edited is not replaced by
    // the stored one.
    if (m_organizer && !m_organizer->loaded())
        m_organizer->load();
}

void GroupOrganizerController::saveAndExit()
{
    // Before the groups are read there is no order to store, so neither the save nor the page
    // change happens.
    if (!m_organizer || !m_organizer->loaded())
        return;
    qCInfo(lcOrganiser) << "💾 Ordre des groupes enregistré:" << m_organizer->rowCount() << "groupes";
    m_organizer->save();
    navigator().pop();
}

void GroupOrganizerController::close()
{
    navigator().pop();
}

bool GroupOrganizerController::handleAction(int action)
{
    if (action != int(AppAction::back))
        return false;
    close();
    return true;
}

void GroupOrganizerController::exportFilteredM3u()
{
    // The returned task is dropped: a QCoro task runs on without its handle.
    exportFilteredM3uTask();
}

QCoro::Task<> GroupOrganizerController::exportFilteredM3uTask()
{
    if (!m_organizer)
        co_return;
    QPointer<GroupOrganizerController> self(this);
    // The items are taken before the dialog opens, so the file holds what was shown when the
    // export was asked for.
    const ContentList items = m_organizer->exportItems();
    if (items.empty()) {
        navigator().showMessage(m3uExportNothingMessage(), MessageKind::Info);
        co_return;
    }
    std::shared_ptr<FileDialogs> dialogs = m_dialogs;
    // Dialogs given through setFileDialogs come first. The default ones get the page's item as
    // parent, or this controller while no item is set.
    if (!dialogs)
        dialogs = std::make_shared<QuickFileDialogs>(m_screen ? static_cast<QObject *>(m_screen.data()) : this);
    QCoro::Task<std::optional<QString>> choosing =
        dialogs->saveFile(QStringLiteral("Export M3U"), QString(kM3uExportFileName), {QStringLiteral("M3U (*.m3u)")});
    const std::optional<QString> path = co_await std::move(choosing);
    // self is tested first, since the controller may be gone after the wait; nothing is written
    // then.
    if (!self || !path || path->isEmpty())
        co_return; // cancelled, or the page went
    const Result<M3uExport> written = exportM3uFile(*path, items);
    navigator().showMessage(m3uExportMessage(written), written ? MessageKind::Success : MessageKind::Error);
}

} // namespace kelm

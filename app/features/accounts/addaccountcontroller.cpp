#include "features/accounts/addaccountcontroller.h"

#include "core/input/appaction.h"
#include "core/navigation/writefailure.h"
#include "core/profiles/profilesnotifier.h"
#include "core/state/statecontainer.h"
#include "features/accounts/logging.h"
#include "ui/files/quickfiledialogs.h"

namespace kelm {

AddAccountController::AddAccountController(QObject *parent)
    : AddAccountController(StateContainer::current(), parent)
{
}

AddAccountController::AddAccountController(StateContainer *container, QObject *parent)
    : QObject(parent), m_container(container)
{
}

AddAccountController::~AddAccountController() = default;

QString AddAccountController::pathLabelKey() const
{
    return m_mode == LocalFolder ? QStringLiteral("local_folder_label") : QStringLiteral("m3u_path_label");
}

void AddAccountController::setField(QString &field, const QString &value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT fieldsChanged();
}

void AddAccountController::setMode(Mode mode)
{
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

QStringList AddAccountController::playlistNameFilters()
{
    return {QStringLiteral("M3U (*.m3u *.m3u8 *.txt)")};
}

bool AddAccountController::submitAddAccount()
{
    // "Empty" is no character at all: a name of spaces is a name.
    if (m_name.isEmpty())
        return false;
    if (!m_container) {
        qCWarning(lcAccounts) << "⚠️ Ajout de compte impossible: aucun conteneur d'état";
        return false;
    }
    ProfilesNotifier &store = m_container->get(profilesProvider);

    if (m_mode == Server) {
        if (m_serverUrl.isEmpty() || m_username.isEmpty())
            return false;
        // The password may be empty. Not awaited: the account screen follows the store, and a
        // failed write shows in the red message bar.
        reportWriteFailure(store.addProfile(m_name, m_serverUrl, m_username, m_password, std::nullopt, std::nullopt));
    } else {
        if (m_path.isEmpty())
            return false;
        // The guide address is kept in local-folder mode too, where the field is hidden.
        std::optional<QString> epgUrl;
        if (!m_epgUrl.isEmpty())
            epgUrl = m_epgUrl;
        reportWriteFailure(store.addProfile(m_name, QString(), QString(), QString(), m_path, std::move(epgUrl)));
    }
    qCInfo(lcAccounts) << "➕ Nouveau compte:" << m_name;
    Q_EMIT closeRequested();
    return true;
}

void AddAccountController::cancel()
{
    Q_EMIT closeRequested();
}

bool AddAccountController::handleAction(int action)
{
    if (action != int(AppAction::back))
        return false;
    cancel();
    return true;
}

void AddAccountController::ensureDialogs()
{
    if (!m_dialogs)
        m_dialogs = std::make_shared<QuickFileDialogs>(this);
}

void AddAccountController::pickAccountM3uFile()
{
    pickInto(false);
}

void AddAccountController::pickAccountFolder()
{
    pickInto(true);
}

QCoro::Task<> AddAccountController::pickInto(bool folder)
{
    ensureDialogs();
    // Held here so the chooser outlives this controller while it is open.
    std::shared_ptr<FileDialogs> chooser = m_dialogs;
    QPointer<AddAccountController> self(this);
    // Each co_await in its own statement: g++ 12 frees the awaited task's result too early when
    // two co_await sit in the branches of one conditional expression.
    QCoro::Task<std::optional<QString>> picking =
        folder ? chooser->pickFolder() : chooser->pickFile(playlistNameFilters());
    std::optional<QString> chosen = co_await picking;
    if (!self || !chosen)
        co_return; // closed meanwhile, or cancelled: the path keeps its text
    setPath(*chosen);
}

} // namespace kelm

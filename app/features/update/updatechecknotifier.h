#pragma once

#include "core/clock.h"
#include "core/result.h"
#include "core/state/statecontainer.h"
#include "features/update/updateinfo.h"
#include "features/update/updatetransport.h"

#include <QCoroTask>

#include <optional>

namespace kelm {

// What the update check holds: loading, or its answer (a newer release, or none). Without an
// update host configured nothing is asked, and the answer says so rather than "up to date".
struct UpdateCheckState {
    bool loading = false;
    std::optional<UpdateInfo> info;
    bool notSetUp = false;
};

// The last release the service sent and when the check that got it began: the process's memo.
struct UpdateMemo {
    UpdateInfo info;
    qint64 atMs = 0;
};

// Holds the update check's answer for the whole process; the banner and the update tab watch it.
// Checks may overlap (a forced check while the start-up one runs): each sets loading and then
// its own answer, and the last to finish wins.
class UpdateCheckNotifier : public StateHolder<UpdateCheckState> {
    Q_OBJECT

public:
    explicit UpdateCheckNotifier(StateContainer &container, const Clock &clock = systemClock());

    // Loading, then the answer of fetchUpdateInfo; none when it failed. Never an error.
    QCoro::Task<void> checkForUpdate(bool force = false);

    // The release newer than this build, or none. A manifest whose download address is not
    // https on the update host is refused, as is one larger than the transport allows. Without force, an answer the service gave
    // within the last hour is used again without a request. A service that can't be reached
    // or sends something unreadable is answered from the stored manifest (when its download
    // address is https on the update host); any other status than 200 answers none. Fails
    // only when settingsBox can't be reached.
    QCoro::Task<Result<std::optional<UpdateInfo>>> fetchUpdateInfo(bool force);

    const std::optional<UpdateMemo> &memo() const { return m_memo; }
    void setTransport(UpdateTransport transport) { m_transport = std::move(transport); }
    const UpdateTransport &transport() const { return m_transport; }

private:
    Result<std::optional<UpdateInfo>> answerFromStored(const QString &host);

    StateContainer &m_container;
    const Clock &m_clock;
    UpdateTransport m_transport;
    std::optional<UpdateMemo> m_memo;
};

extern const Provider<UpdateCheckNotifier> updateCheckProvider;

// Starts a check without waiting for it: what the home screen calls after its first frame
// (force false) and the update tab's check button (force true).
void checkForUpdate(StateContainer &container, bool force = false);

} // namespace kelm

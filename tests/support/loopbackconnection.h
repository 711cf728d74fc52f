#pragma once

#include "support/loopbackserverstate.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

class QTcpSocket;

namespace kelm::test::detail {

// One accepted TCP connection of the loopback server: reads requests (keep-alive and
// pipelining included) and plays each scripted response, misbehaviour included.
// Lives and dies on the server's thread.
class LoopbackConnection : public QObject {
public:
    LoopbackConnection(QTcpSocket *socket, LoopbackServerState *state, int id, QObject *parent);
    ~LoopbackConnection() override;

private:
    enum class Phase { Idle, Waiting, Sending, Stalled, Cutting, Closed };

    void processInput();
    void respond(ScriptedResponse response);
    void sendHead();
    void pump();
    bool reachedMark();
    void finishBody();
    void startCut(bool reset);
    void cutIfFlushed();
    void resetSocket();
    void badRequest(int status);
    // Bytes written but not on the wire yet (plain and, for TLS, encrypted).
    qint64 pendingOut() const;

    QTcpSocket *m_socket;
    LoopbackServerState *m_state;
    int m_id;
    QByteArray m_in;
    Phase m_phase = Phase::Idle;

    RecordedRequest m_request;
    ScriptedResponse m_response;
    bool m_closeAfter = false;
    bool m_bodyAllowed = true;
    bool m_cutIsReset = false;
    QFile m_file;
    qint64 m_offset = 0;
    qint64 m_length = 0;
    qint64 m_sent = 0;
    bool m_stallDone = false;
    bool m_sentContinue = false;

    QTimer m_timer;
    QTimer m_tick;
    QElapsedTimer m_rateClock;
    qint64 m_rateBase = 0;
};

} // namespace kelm::test::detail

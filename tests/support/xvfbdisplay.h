#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>

namespace kelm::test {

// An X server of its own (Xvfb on a free display number), for a test or a benchmark that
// shows real windows without sharing a display with anything running beside it. Programs
// started with environment() draw there; the server ends with this object.
class XvfbDisplay {
public:
    explicit XvfbDisplay(QSize screen = {1280, 800});
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    bool isRunning() const { return !m_name.isEmpty(); }
    // ":N"; empty when the server did not start (see error()).
    QString name() const { return m_name; }
    QString error() const { return m_error; }
    // The caller's environment with DISPLAY set to this server and Qt on X11.
    QProcessEnvironment environment() const;

private:
    QProcess m_server;
    QString m_name;
    QString m_error;
};

} // namespace kelm::test

#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kelm::test {

// Collects every log line of the application's categories (debug included) while it lives;
// one at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    // The lines that contain `text`.
    QStringList linesWith(const QString &text) const;
    void clear();

private:
    QtMessageHandler m_previous = nullptr;
};

} // namespace kelm::test

/*
 * Diverts Qt's process-wide message handler into one shared list for the life of a LogCapture.
 * Messages can come from several threads, so the list is touched only under the mutex.
 */
#include "support/logcapture.h"

#include <QLoggingCategory>
#include <QMutex>

namespace kelm::test {

namespace {

QMutex capturedMutex;
QStringList *captured = nullptr;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&capturedMutex);
    if (captured)
        captured->append(message);
}

} // namespace

LogCapture::LogCapture()
{
    {
        QMutexLocker lock(&capturedMutex);
        Q_ASSERT(!captured);
        captured = new QStringList;
    }
    // The list exists before the handler is installed, so the first message already has somewhere
    // to go.
    m_previous = qInstallMessageHandler(capture);
    QLoggingCategory::setFilterRules(QStringLiteral("kelm.*=true"));
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    QLoggingCategory::setFilterRules(QString());
    QMutexLocker lock(&capturedMutex);
    // The old handler is back by now; a late call into capture() finds null under the lock and
    // drops its message.
    delete std::exchange(captured, nullptr);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&capturedMutex);
    return *captured;
}

QStringList LogCapture::linesWith(const QString &text) const
{
    return lines().filter(text);
}

void LogCapture::clear()
{
    QMutexLocker lock(&capturedMutex);
    captured->clear();
}

} // namespace kelm::test

#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace kelm {

// One running copy per data folder. The first start holds a lock named after the data folder
// and listens on a local socket of the same name; a later start on the same folder asks it to
// come to the front instead of opening the boxes itself. Both live in the user's runtime
// folder, never in the data folder, so a second start touches nothing there.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Primary,     // this process is the running copy
        HandedOver,  // the running copy was asked to show itself and said so
        Unreachable, // another process holds the data folder but does not answer
    };

    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running copy, or hands over to the one that is; a copy that is still
    // starting gets `waitMs` to answer.
    Outcome claim(int waitMs = 8000);

    // The lock and socket names derived from a data folder (a digest of its path).
    static QString keyFor(const QString &dataFolder);
    static QString lockPathFor(const QString &dataFolder);
    static QString socketPathFor(const QString &dataFolder);

Q_SIGNALS:
    // A later start asked this running copy to come to the front.
    void showRequested();

private:
    void listen();
    void answer(QLocalSocket *socket);

    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace kelm

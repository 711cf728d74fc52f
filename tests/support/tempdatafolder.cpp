/*
 * Redirects a test's home, XDG and temporary folders into a temporary directory, then puts the
 * environment back. The constructor saves the old variables before overwriting them, and only then
 * asks QStandardPaths for the data and documents folders. Those two answers are stored, and the
 * file helpers work from the stored data folder rather than asking again.
 */
#include "support/tempdatafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kelm::test {

TempDataFolder::TempDataFolder()
{
    // Without a directory nothing is redirected: m_saved stays empty, so the destructor changes
    // nothing, and isValid() returns false.
    if (!m_dir.isValid())
        return;
    const QString home = m_dir.filePath(QStringLiteral("home"));
    const QList<QPair<QByteArray, QString>> redirected = {
        {"HOME", home},
        {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
        {"XDG_STATE_HOME", home + QStringLiteral("/.local/state")},
        {"TMPDIR", m_dir.filePath(QStringLiteral("tmp"))},
    };
    for (const auto &[name, value] : redirected) {
        // The optional keeps an unset variable apart from one set to an empty value, since the
        // destructor must unset the first and put back the second.
        m_saved.append({name, qEnvironmentVariableIsSet(name.constData())
                                  ? std::optional<QByteArray>(qgetenv(name.constData()))
                                  : std::nullopt});
        QDir().mkpath(value);
        qputenv(name.constData(), QFile::encodeName(value));
    }
    // Under test mode Qt would ignore the variables above and use ~/.qttest instead.
    QStandardPaths::setTestModeEnabled(false);
    // These lookups read the environment, so they must follow the loop above.
    m_dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(m_dataFolder);
    QDir().mkpath(m_documentsFolder);
}

TempDataFolder::~TempDataFolder()
{
    // Restore in reverse, so nested folders unwind correctly.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->second)
            qputenv(it->first.constData(), *it->second);
        else
            qunsetenv(it->first.constData());
    }
}

bool TempDataFolder::isValid() const
{
    // The prefix check confirms that the redirection took effect, not just that the directory
    // exists.
    return m_dir.isValid() && !m_dataFolder.isEmpty() && m_dataFolder.startsWith(m_dir.path());
}

QString TempDataFolder::root() const
{
    return m_dir.path();
}

QString TempDataFolder::home() const
{
    return m_dir.filePath(QStringLiteral("home"));
}

QString TempDataFolder::dataFolder() const
{
    return m_dataFolder;
}

QString TempDataFolder::documentsFolder() const
{
    return m_documentsFolder;
}

QString TempDataFolder::tempFolder() const
{
    return m_dir.filePath(QStringLiteral("tmp"));
}

QString TempDataFolder::filePath(const QString &relative) const
{
    return QDir(m_dataFolder).filePath(relative);
}

bool TempDataFolder::writeFile(const QString &relative, const QByteArray &content) const
{
    const QString path = filePath(relative);
    // Missing parents are created first: "a/b.txt" needs "a" to exist before open() can succeed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Flushing here lets an error in writing buffered data reach the return value.
    return file.write(content) == content.size() && file.flush();
}

QByteArray TempDataFolder::readFile(const QString &relative) const
{
    QFile file(filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TempDataFolder::exists(const QString &relative) const
{
    return QFileInfo::exists(filePath(relative));
}

QStringList TempDataFolder::entries() const
{
    return QDir(m_dataFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace kelm::test

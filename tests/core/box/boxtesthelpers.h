#pragma once

#include "core/box/boxfile.h"
#include "core/box/boxstore.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace kelm::test {

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Collects the log lines of one test.
class LogCapture {
public:
    LogCapture() { s_lines = &m_lines; m_previous = qInstallMessageHandler(&LogCapture::handler); }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        std::lock_guard lock(s_mutex);
        s_lines = nullptr;
    }
    bool contains(const QString &text) const
    {
        std::lock_guard lock(s_mutex);
        for (const QString &l : m_lines)
            if (l.contains(text))
                return true;
        return false;
    }
    QStringList lines() const
    {
        std::lock_guard lock(s_mutex);
        return m_lines;
    }

private:
    // The store's writer thread logs too.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg)
    {
        std::lock_guard lock(s_mutex);
        if (s_lines)
            s_lines->append(msg);
    }
    static inline std::mutex s_mutex;
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous;
};

// A box file that fails its writes on demand, optionally after writing part of the bytes,
// the way a full disk does.
struct FailureControl {
    std::atomic<int> passWrites{0};     // how many writes still succeed before failWrites applies
    std::atomic<int> failWrites{0};     // how many of the next writes fail
    std::atomic<qint64> partialBytes{0}; // bytes a failing write still puts on disk
    std::atomic<int> writes{0};
    std::atomic<int> failTruncates{0};
    std::atomic<bool> readsHitEof{false}; // reads after open find the file ended
    std::atomic<bool> holdWrites{false};  // writes wait until released, like a slow disk
};

class FailingBoxFile final : public BoxFile {
public:
    explicit FailingBoxFile(std::shared_ptr<FailureControl> control)
        : m_inner(createPlatformBoxFile()), m_control(std::move(control)) {}
    Result<void> open(const QString &path, bool truncate) override { return m_inner->open(path, truncate); }
    Result<qint64> size() override { return m_inner->size(); }
    Result<QByteArray> readAll() override { return m_inner->readAll(); }
    void endRead() override { m_inner->endRead(); }
    Result<qint64> readAt(qint64 offset, char *buffer, qint64 size) override
    {
        if (m_control->readsHitEof)
            return qint64(0);
        return m_inner->readAt(offset, buffer, size);
    }
    Result<void> writeAt(qint64 offset, const char *data, qint64 size) override
    {
        ++m_control->writes;
        while (m_control->holdWrites)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (m_control->passWrites > 0)
            --m_control->passWrites;
        else if (m_control->failWrites > 0) {
            --m_control->failWrites;
            const qint64 partial = std::min<qint64>(m_control->partialBytes, size);
            if (partial > 0)
                (void)m_inner->writeAt(offset, data, partial);
            return makeError(QStringLiteral("No space left on device"));
        }
        return m_inner->writeAt(offset, data, size);
    }
    Result<void> truncate(qint64 size) override
    {
        if (m_control->failTruncates > 0) {
            --m_control->failTruncates;
            return makeError(QStringLiteral("Input/output error"));
        }
        return m_inner->truncate(size);
    }
    void close() override { m_inner->close(); }

private:
    std::unique_ptr<BoxFile> m_inner;
    std::shared_ptr<FailureControl> m_control;
};

// A store in a fresh temporary folder.
class BoxStoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + QStringLiteral("/boxes");
        m_store = std::make_unique<BoxStore>();
        m_store->initialise(m_folder);
    }

    Box *open(const QString &name)
    {
        Result<Box *> box = m_store->open(name);
        EXPECT_TRUE(box.ok()) << (box.ok() ? "" : box.errorMessage().toStdString());
        return box.ok() ? *box : nullptr;
    }
    // Closes every box and starts a new store on the same folder, as a restart does.
    void restart()
    {
        m_store.reset();
        m_store = std::make_unique<BoxStore>();
        m_store->initialise(m_folder);
    }
    QString boxPath(const QString &name) const { return m_store->boxFilePath(name); }
    QByteArray fileOf(const QString &name) const { return readFileBytes(boxPath(name)); }

    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<BoxStore> m_store;
};

} // namespace kelm::test

#pragma once

#include <QtGlobal>

#include <atomic>

namespace kelm {

// The bytes of reply bodies a catalogue load holds at one time (gathered and not yet parsed),
// and the most it ever held: what bounds a load's memory beyond the items it keeps. Updated
// from the UI thread and the workers alike.
class ReplyBodyTally {
public:
    void hold(qint64 bytes)
    {
        const qint64 now = m_held.fetch_add(bytes) + bytes;
        qint64 peak = m_peak.load();
        while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
        }
    }
    void release(qint64 bytes) { m_held.fetch_sub(bytes); }
    qint64 held() const { return m_held.load(); }
    qint64 peak() const { return m_peak.load(); }

private:
    std::atomic<qint64> m_held{0};
    std::atomic<qint64> m_peak{0};
};

} // namespace kelm

#include "recording/ffmpeg/linebuffer.h"

namespace kelm {

QList<QByteArray> LineBuffer::append(const QByteArray &bytes)
{
    // What was pending holds no line end: only the new bytes are searched, so a long line
    // that arrives in many small pieces costs linear time.
    qsizetype i = m_pending.size();
    m_pending += bytes;
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (; i < m_pending.size(); ++i) {
        const char c = m_pending.at(i);
        if (c != '\n' && c != '\r')
            continue;
        if (i > start)
            lines.append(m_pending.mid(start, i - start));
        start = i + 1;
    }
    m_pending.remove(0, start);
    return lines;
}

QList<QByteArray> LineBuffer::flush()
{
    QList<QByteArray> lines;
    if (!m_pending.isEmpty())
        lines.append(m_pending);
    m_pending.clear();
    return lines;
}

} // namespace kelm

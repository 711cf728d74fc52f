#pragma once

#include <QByteArray>
#include <QList>

namespace kelm {

// Cuts one pipe's output into lines. A child writes a line in several pieces at times, so a
// piece without its line end waits for the rest. Lines end at "\n" or "\r" (ffmpeg rewrites
// its status line with "\r"); empty lines are dropped.
class LineBuffer {
public:
    // The lines completed by `bytes`, without their line ends.
    QList<QByteArray> append(const QByteArray &bytes);
    // What is left without a line end (the pipe has closed).
    QList<QByteArray> flush();

private:
    QByteArray m_pending;
};

} // namespace kelm

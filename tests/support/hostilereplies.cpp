/*
 * Builds the table of faults a test plays against a call site, and checks that the resulting error
 * text names the fault. Body sizes and speeds are derived from the good answer and the limits, so
 * the timed rows run into the short deadlines.
 */
#include "support/hostilereplies.h"

#include "support/gzip.h"

#include <algorithm>

namespace kelm::test {

::testing::AssertionResult namesFailure(const QString &text, const HostileReply &fault)
{
    if (!*fault.said || text.contains(QString::fromUtf8(fault.said)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" does not say \"" << fault.said << "\"";
}

// With the default total of 2 s, a 7000-byte answer trickles at 7000 * 1000 / 7000 = 1000 bytes a
// second, so it would need 7 s. The floor of 4 bytes a second holds for tiny answers.
QList<HostileReply> hostileReplies(const QByteArray &good, const HostileLimits &limits, bool compressed)
{
    // Slow enough that the body takes three total deadlines, fast enough (a byte every 250 ms
    // at worst) that the idle limit never fires.
    const qint64 trickleRate = std::max<qint64>(4, good.size() * 1000 / (3 * limits.total.count() + 1000));
    QList<HostileReply> out = {
        {"stall", ScriptedResponse::hang(), "Délai dépassé"},
        {"stall mid-body", ScriptedResponse::text(good).stallAfter(good.size() / 3), "Délai dépassé"},
        {"trickle", ScriptedResponse::text(good).throttled(trickleRate),
         "Délai dépassé"},
        {"reset", ScriptedResponse::text(good).resetAfter(good.size() / 3), ""},
        {"404", ScriptedResponse::text("<html>Not Found</html>", 404, "text/html"), "404"},
        {"500", ScriptedResponse::withStatus(500), "500"},
        {"HTML with 200", ScriptedResponse::text("<html><body>Compte expiré</body></html>", 200, "text/html"), ""},
        {"garbage", ScriptedResponse::text(QByteArray("\x01\x02garbage\xff\xfe", 11), 200, "application/octet-stream"), ""},
        {"huge body", ScriptedResponse::text(QByteArray(3 * limits.body, '#')), "trop grande"},
    };
    if (compressed) {
        QByteArray cut = gzipCompress(good);
        cut.chop(cut.size() / 2);
        // Index 8 puts this row just before the huge body, which stays last.
        out.insert(8, {"truncated gzip", ScriptedResponse::text(cut).header("Content-Encoding", "gzip"), "tronquée"});
    }
    return out;
}

} // namespace kelm::test

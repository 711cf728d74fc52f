/*
 * Turns guide bytes, from memory or from a file, into a parse outcome by routing them to the
 * streaming XML parser, through an inflater when they are gzip. The reader holds the first bytes
 * until it can pick a route, then sends every later piece the same way. A failed feed returns
 * false, and finish must follow to collect the guide or the error text.
 */
#include "catalogue/guide/xmltvparser.h"

#include "catalogue/logging.h"

#include <QFile>

namespace kelm {

XmltvReader::XmltvReader(qint64 maxDecompressed) : m_maxDecompressed(maxDecompressed) {}
XmltvReader::~XmltvReader() = default;

bool XmltvReader::start(const char *data, qsizetype size)
{
    if (GzipInflater::looksLikeGzip(data, size)) {
        m_mode = Mode::Gzip;
        // The callback keeps this reader's address, so the reader must stay in place while
        // inflating.
        m_gzip = std::make_unique<GzipInflater>(
            [this](const char *out, qsizetype n) { return m_parser.feed(out, n); }, m_maxDecompressed);
        return m_gzip->feed(data, size);
    }
    m_mode = Mode::Plain;
    return m_parser.feed(data, size);
}

bool XmltvReader::feed(const char *data, qsizetype size)
{
    switch (m_mode) {
    case Mode::Plain:
        return m_parser.feed(data, size);
    case Mode::Gzip:
        return m_gzip->feed(data, size);
    case Mode::Undecided:
        break;
    }
    // Three bytes decide: the gzip magic is two bytes, and a two-byte input is plain text.
    m_head.append(data, size);
    // Pieces of 1, 1 and 5 bytes: the first two only wait here, the third starts the parser with
    // all 7.
    if (m_head.size() < 3)
        return true;
    const QByteArray head = std::exchange(m_head, {});
    return start(head.constData(), head.size());
}

XmltvParseOutcome XmltvReader::finish()
{
    // Input that ended below three bytes is still waiting in m_head.
    if (m_mode == Mode::Undecided && !m_head.isEmpty()) {
        const QByteArray head = std::exchange(m_head, {});
        start(head.constData(), head.size());
    }
    if (m_mode == Mode::Gzip) {
        // The inflater finishes first, because m_parser.finish() resets the parser for a new
        // document.
        const bool inflated = m_gzip->finish();
        XmltvParseOutcome out = m_parser.finish();
        // A stream that does not inflate to its end (cut, corrupt, past the limit) gives no
        // programmes, even when the text inflated so far reads as a whole document.
        if (!inflated && !m_gzip->error().isEmpty()) {
            // The inflater's error replaces the parser's, which would only describe the cut text.
            out.guide = {};
            out.error = m_gzip->error();
        }
        return out;
    }
    return m_parser.finish();
}

namespace {
XmltvParseOutcome logged(XmltvParseOutcome out)
{
    if (out.hasError())
        qCWarning(lcCatalogue).noquote() << "Erreur Parsing XML: " + out.error;
    return out;
}
} // namespace

XmltvParseOutcome parseXmltv(const QByteArray &bytes, qint64 maxDecompressed)
{
    if (bytes.isEmpty())
        return {};
    // Plain bytes are already whole, so they are parsed in place.
    if (!GzipInflater::looksLikeGzip(bytes.constData(), bytes.size()))
        return logged(XmltvStreamParser::parseDocument(bytes.constData(), bytes.size()));
    XmltvReader reader(maxDecompressed);
    reader.feed(bytes.constData(), bytes.size());
    return logged(reader.finish());
}

XmltvParseOutcome parseXmltvFile(const QString &path, qint64 maxDecompressed)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        XmltvParseOutcome out;
        out.error = QStringLiteral("lecture impossible de %1: %2").arg(path, file.errorString());
        return logged(std::move(out));
    }
    XmltvReader reader(maxDecompressed);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n <= 0)
            break;
        // A refused piece ends reading early; finish() still reports why.
        if (!reader.feed(chunk.constData(), n))
            break;
    }
    return logged(reader.finish());
}

} // namespace kelm

#pragma once

#include "core/http/gzipinflater.h"
#include "catalogue/guide/xmltvstreamparser.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace kelm {

// Plain or gzip XMLTV, told apart by the first bytes (1F 8B), read piece by piece. A gzip
// guide is inflated in pieces straight into the parser: the decompressed text is never held
// whole. Inflating more than maxDecompressed bytes stops with an error and no programmes.
class XmltvReader {
public:
    explicit XmltvReader(qint64 maxDecompressed = GzipInflater::DefaultOutputLimit);
    ~XmltvReader();

    bool feed(const char *data, qsizetype size);
    XmltvParseOutcome finish();

    bool isGzip() const { return m_mode == Mode::Gzip; }

private:
    enum class Mode { Undecided, Plain, Gzip };
    bool start(const char *data, qsizetype size);

    XmltvStreamParser m_parser;
    std::unique_ptr<GzipInflater> m_gzip;
    qint64 m_maxDecompressed;
    QByteArray m_head;
    Mode m_mode = Mode::Undecided;
};

// Bytes of a downloaded guide -> guide map. Runs in a worker; logs "Erreur Parsing XML: ".
XmltvParseOutcome parseXmltv(const QByteArray &bytes,
                             qint64 maxDecompressed = GzipInflater::DefaultOutputLimit);
// The same from a file, read in pieces (for guides too large to hold in memory).
XmltvParseOutcome parseXmltvFile(const QString &path,
                                 qint64 maxDecompressed = GzipInflater::DefaultOutputLimit);

} // namespace kelm

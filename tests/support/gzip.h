#pragma once

#include <QByteArray>

namespace kelm::test {

// A gzip member of `data`, as servers send compressed guides (".xml.gz" or Content-Encoding: gzip).
QByteArray gzipCompress(const QByteArray &data);

} // namespace kelm::test

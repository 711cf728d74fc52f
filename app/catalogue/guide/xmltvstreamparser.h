#pragma once

#include "catalogue/guide/guidemap.h"

#include <QString>

#include <memory>

namespace kelm {

struct XmltvParseOutcome {
    GuideMap guide;
    // Empty when the whole document was read. Otherwise why reading stopped; guide is then
    // empty: a guide that does not read to its end contributes nothing.
    QString error;

    bool hasError() const { return !error.isEmpty(); }
};

// Reads an XMLTV document piece by piece (never the whole text at once, never a tree) and
// collects every <programme> into a guide map. Input is UTF-8, or ISO-8859-1/Windows-1252
// when the XML declaration says so; malformed UTF-8 becomes U+FFFD and characters XML 1.0
// forbids are dropped. Line ends are normalised as XML does.
//
// A programme needs channel and start; without stop it ends where the next programme of its
// channel starts, and the last one of a channel without stop is dropped.
class XmltvStreamParser {
public:
    XmltvStreamParser();
    ~XmltvStreamParser();
    XmltvStreamParser(const XmltvStreamParser &) = delete;
    XmltvStreamParser &operator=(const XmltvStreamParser &) = delete;

    // Returns false once an error has stopped the parse; later pieces are ignored.
    bool feed(const char *data, qsizetype size);
    // Ends the document. A document that stops inside an element is an error.
    XmltvParseOutcome finish();

    // The whole document at once, without copying it.
    static XmltvParseOutcome parseDocument(const char *data, qsizetype size);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kelm

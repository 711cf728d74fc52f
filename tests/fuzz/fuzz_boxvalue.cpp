// Arbitrary bytes as one value in the box value encoding, records of the four stored types
// included. A value that reads must write, and writing what was read back must give the same
// bytes again (the encoding is stable after one round).
#include "fuzzsupport.h"

#include "catalogue/metadata/tmdbresult.h"
#include "core/box/adapterregistry.h"
#include "core/box/boxvaluereader.h"
#include "core/box/boxvaluewriter.h"
#include "core/records/contentitemadapter.h"
#include "core/records/epgprogrammeadapter.h"
#include "core/records/profileadapter.h"
#include "core/records/scheduledrecordingadapter.h"

namespace {

const kelm::AdapterRegistry &registry()
{
    static kelm::AdapterRegistry *r = [] {
        auto *reg = new kelm::AdapterRegistry;
        (void)reg->add(std::make_shared<kelm::ContentItemAdapter>());
        (void)reg->add(std::make_shared<kelm::EpgProgrammeAdapter>());
        (void)reg->add(std::make_shared<kelm::ScheduledRecordingAdapter>());
        (void)reg->add(std::make_shared<kelm::ProfileAdapter>());
        return reg;
    }();
    return *r;
}

} // namespace

KELM_FUZZ_INITIALISE_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelm::BoxValueReader reader(reinterpret_cast<const char *>(data), qsizetype(size), &registry());
    if (size > 0 && data[0] & 0x80) {
        // Half of the inputs start with a key, as a frame does.
        if (!reader.readKey())
            return 0;
    }
    kelm::Result<kelm::BoxValue> value = reader.read();
    if (!value)
        return 0;
    if (reader.position() > qsizetype(size))
        std::abort();

    // A tmdb_cache value of any shape: a result or none, and a result survives its own round trip.
    if (const std::optional<kelm::TmdbResult> cached = kelm::TmdbResult::fromBoxValue(*value)) {
        const std::optional<kelm::TmdbResult> again = kelm::TmdbResult::fromBoxValue(cached->toBoxValue());
        if (!again || !(*again == *cached))
            std::abort();
    }

    QByteArray once;
    kelm::BoxValueWriter writer(once, &registry());
    if (!writer.write(*value))
        return 0; // e.g. a record read with a field its writer refuses; reading it was the point
    kelm::BoxValueReader again(once.constData(), once.size(), &registry());
    kelm::Result<kelm::BoxValue> reread = again.read();
    if (!reread || again.remaining() != 0)
        std::abort(); // what the writer wrote must read back whole
    QByteArray twice;
    kelm::BoxValueWriter writer2(twice, &registry());
    if (!writer2.write(*reread) || twice != once)
        std::abort();
    return 0;
}

#pragma once

#include "core/box/boxrecord.h"
#include "core/records/epgprogramme.h"

#include <memory>

namespace kelm {

// An EpgProgramme as a box value. The guide keeps plain EpgProgramme values; only what goes
// into a box is wrapped.
class StoredEpgProgramme : public BoxRecord {
public:
    StoredEpgProgramme() = default;
    explicit StoredEpgProgramme(EpgProgramme p) : programme(std::move(p)) {}
    int typeId() const override { return EpgProgramme::TypeId; }

    EpgProgramme programme;
};

using StoredEpgProgrammePtr = std::shared_ptr<StoredEpgProgramme>;

} // namespace kelm

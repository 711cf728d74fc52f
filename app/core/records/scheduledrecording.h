/*
 * The in-memory form of a type 2 record, carried in a BoxValue through a shared pointer and
 * converted field by field by ScheduledRecordingAdapter.
 */
#pragma once

#include "core/box/boxrecord.h"

#include <QString>

#include <memory>

namespace kelm {

// One scheduled recording of a live channel.
class ScheduledRecording : public BoxRecord {
public:
    // ScheduledRecordingAdapter::typeId() returns this same constant, so record and adapter cannot
    // disagree.
    static constexpr int TypeId = 2;
    int typeId() const override { return TypeId; }

    QString id;
    QString channelName;
    QString channelUrl;
    BoxDateTime start;
    BoxDateTime end;
    bool isCompleted = false;
    bool isActive = false;
};

using ScheduledRecordingPtr = std::shared_ptr<ScheduledRecording>;

} // namespace kelm

/*
 * Hands one adapter per stored record type to a BoxStore and passes on the first registration
 * error. The loop stops there, and nothing in it takes back the adapters registered earlier.
 */
#include "core/records/recordadapters.h"

#include "core/box/boxstore.h"
#include "core/records/contentitemadapter.h"
#include "core/records/epgprogrammeadapter.h"
#include "core/records/profileadapter.h"
#include "core/records/scheduledrecordingadapter.h"

namespace kelm {

Result<void> registerRecordAdapters(BoxStore &store)
{
    for (std::shared_ptr<RecordAdapter> adapter : {
             // The cast to the base pointer gives every element the same type, which the braced
             // list needs to become one initializer_list.
             std::shared_ptr<RecordAdapter>(std::make_shared<ContentItemAdapter>()),
             std::shared_ptr<RecordAdapter>(std::make_shared<EpgProgrammeAdapter>()),
             std::shared_ptr<RecordAdapter>(std::make_shared<ScheduledRecordingAdapter>()),
             std::shared_ptr<RecordAdapter>(std::make_shared<ProfileAdapter>()),
         }) {
        if (Result<void> registered = store.registerAdapter(std::move(adapter)); !registered)
            return registered;
    }
    return {};
}

} // namespace kelm

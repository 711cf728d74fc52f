/*
 * Turns the multi-view layout into a list of plain values for storage and back again. A slot's
 * position in the list is its only index, so encoding writes a null for an empty slot instead of
 * leaving it out. Decoding goes entry by entry through a small reader that remembers any field of
 * the wrong kind. An unreadable entry costs only its own slot: it stays empty and its index is
 * reported, while the others still load.
 */
#include "features/multiview/multiviewlayout.h"

#include "features/multiview/logging.h"

#include <algorithm>

namespace kelm {

namespace {

// Absent text is stored as null, not as an empty string, so the reader gives back nullopt for it.
BoxValue textOrNull(const std::optional<QString> &text)
{
    return text ? BoxValue(*text) : BoxValue();
}

// A field of a stored slot: absent or none gives nullopt; a value of another kind than wanted
// makes the whole entry unreadable.
struct EntryReader {
    // Held by reference: the entry must outlive the reader.
    const BoxValue &entry;
    // Once set it stays set, so the fields can all be read first and the flag tested once at the
    // end.
    bool malformed = false;

    std::optional<QString> text(QStringView key)
    {
        const BoxValue *v = entry.find(key);
        if (!v || v->isNull())
            return std::nullopt;
        if (!v->isText()) {
            malformed = true;
            return std::nullopt;
        }
        return v->toText();
    }
    std::optional<double> number(QStringView key)
    {
        const BoxValue *v = entry.find(key);
        if (!v || v->isNull())
            return std::nullopt;
        if (!v->isNumber()) {
            malformed = true;
            return std::nullopt;
        }
        return v->toDouble();
    }
    bool isTrue(QStringView key)
    {
        const BoxValue *v = entry.find(key);
        if (!v || v->isNull())
            return false;
        if (!v->isBool()) {
            malformed = true;
            return false;
        }
        return v->toBool();
    }
};

// Only the id and the url are required; other fields may be absent, but none may be of the wrong
// kind.
std::optional<StoredSlot> readSlot(const BoxValue &entry)
{
    if (!entry.isMap())
        return std::nullopt;
    EntryReader read{entry};
    const std::optional<QString> id = read.text(u"id");
    const std::optional<QString> url = read.text(u"url");
    const std::optional<QString> name = read.text(u"name");
    const std::optional<QString> group = read.text(u"group");
    const std::optional<QString> logo = read.text(u"logo");
    const std::optional<QString> type = read.text(u"type");
    const bool local = read.isTrue(u"is_local");
    StoredSlot slot;
    slot.audioDevice = read.text(u"audioDevice");
    const std::optional<double> volume = read.number(u"volume");
    slot.profileId = read.text(u"profileId");
    slot.groupContext = read.text(u"groupContext");
    // Has to follow the last read: a number stored as the logo, for example, rejects the slot even
    // when id and url are good.
    if (read.malformed || !id || !url)
        return std::nullopt;
    // No stored volume means full volume; 140 becomes 100 and -5 becomes 0.
    slot.volume = std::clamp(volume.value_or(100.0), 0.0, 100.0);
    ExtraMap extra{{QStringLiteral("type"), BoxValue(type.value_or(QStringLiteral("channel")))}};
    // Set only when true, so a stored false, a null and a missing field all give an item without
    // the key.
    if (local)
        extra.insert(QStringLiteral("is_local"), true);
    slot.item = makeContentItem(*id, name.value_or(QStringLiteral("Channel")), group, *url, logo, std::nullopt,
                                std::move(extra));
    return slot;
}

} // namespace

BoxValue::List encodeMultiViewLayout(const MultiViewLayout &layout)
{
    BoxValue::List stored;
    stored.reserve(layout.size());
    for (const StoredSlot &slot : layout) {
        if (!slot.item) {
            stored.emplace_back();
            continue;
        }
        const ContentItem &item = *slot.item;
        const BoxValue *local = item.extra.find(u"is_local");
        stored.emplace_back(BoxValue::Map{
            {QStringLiteral("id"), item.id},
            {QStringLiteral("name"), item.name},
            {QStringLiteral("url"), item.url},
            {QStringLiteral("group"), textOrNull(item.group)},
            {QStringLiteral("logo"), textOrNull(item.logo)},
            {QStringLiteral("type"), item.extra.text(u"type", QStringLiteral("live"))},
            {QStringLiteral("is_local"), local ? *local : BoxValue()},
            {QStringLiteral("audioDevice"), textOrNull(slot.audioDevice)},
            {QStringLiteral("volume"), slot.volume},
            {QStringLiteral("profileId"), textOrNull(slot.profileId)},
            {QStringLiteral("groupContext"), textOrNull(slot.groupContext)},
        });
    }
    return stored;
}

DecodedMultiViewLayout decodeMultiViewLayout(const std::optional<BoxValue::List> &stored)
{
    DecodedMultiViewLayout decoded;
    if (!stored)
        return decoded;
    // With two stored entries slots 2 and up stay empty; entries beyond the slot count are
    // ignored.
    const int entries = std::min(int(stored->size()), MultiViewSlotCount);
    for (int j = 0; j < entries; ++j) {
        const BoxValue &entry = (*stored)[std::size_t(j)];
        // Null is a slot saved empty, so it is neither logged nor counted as skipped.
        if (entry.isNull())
            continue;
        if (std::optional<StoredSlot> slot = readSlot(entry)) {
            decoded.layout[std::size_t(j)] = std::move(*slot);
        } else {
            qCWarning(lcMultiView) << "⚠️ Multi-vue: emplacement" << j << "illisible, laissé vide";
            decoded.skippedSlots << j;
        }
    }
    return decoded;
}

} // namespace kelm

#pragma once

#include "core/box/boxrecord.h"
#include "core/records/extramap.h"
#include "core/records/itemkind.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kelm {

// The one record of everything playable: live channels, films, series, episodes, replays.
class ContentItem : public BoxRecord {
public:
    static constexpr int TypeId = 0;
    static constexpr int CurrentSchemaVersion = 2;

    ContentItem() = default;
    ContentItem(QString id, QString name, std::optional<QString> group, QString url,
                std::optional<QString> logo = {}, std::optional<QString> epgId = {},
                ExtraMap extra = {})
        : id(std::move(id)), name(std::move(name)), group(std::move(group)), url(std::move(url)),
          logo(std::move(logo)), epgId(std::move(epgId)), extra(std::move(extra))
    {
    }

    int typeId() const override { return TypeId; }

    QString id;
    QString name;
    std::optional<QString> group;
    QString url;
    std::optional<QString> logo;
    std::optional<QString> epgId;
    bool flag = false;
    ExtraMap extra;
    qint64 schemaVersion = CurrentSchemaVersion;

    // A copy with its own extra map, in no box, at the current schema version.
    std::shared_ptr<ContentItem> detachedCopy() const
    {
        auto copy = std::make_shared<ContentItem>(*this);
        copy->schemaVersion = CurrentSchemaVersion;
        return copy;
    }

    // The item's kind from extra "type"; absent means live.
    QString type() const { return extra.text(u"type", QStringLiteral("live")); }
    ItemKind kind() const { return itemKindOf(extra); }
};

using ContentItemPtr = std::shared_ptr<ContentItem>;
using ContentList = std::vector<ContentItemPtr>;

template <typename... Args>
ContentItemPtr makeContentItem(Args &&...args)
{
    return std::make_shared<ContentItem>(std::forward<Args>(args)...);
}

} // namespace kelm

#pragma once

#include "core/box/boxrecord.h"

#include <QString>

#include <memory>
#include <optional>

namespace kelm {

// One account: an Xtream server (non-empty host), or an M3U URL/file or local folder in m3uUrl.
class Profile : public BoxRecord {
public:
    static constexpr int TypeId = 3;
    int typeId() const override { return TypeId; }

    // Builds a profile; an absent id gets a new random UUID v4.
    Profile(std::optional<QString> id, QString name, QString host = {}, QString username = {},
            QString password = {}, std::optional<QString> m3uUrl = {},
            std::optional<QString> epgUrl = {});

    QString id;
    QString name;
    QString host;
    QString username;
    QString password;
    std::optional<QString> m3uUrl;
    std::optional<QString> epgUrl;

    bool isXtream() const { return !host.isEmpty(); }
};

using ProfilePtr = std::shared_ptr<Profile>;

} // namespace kelm

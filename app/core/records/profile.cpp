/*
 * Builds a profile from its parts and creates a random id only when none is given; an id that is
 * present but empty is kept.
 */
#include "core/records/profile.h"

#include <QUuid>

namespace kelm {

Profile::Profile(std::optional<QString> id, QString name, QString host, QString username,
                 QString password, std::optional<QString> m3uUrl, std::optional<QString> epgUrl)
    : id(id ? *id : QUuid::createUuid().toString(QUuid::WithoutBraces)), name(std::move(name)),
      host(std::move(host)), username(std::move(username)), password(std::move(password)),
      m3uUrl(std::move(m3uUrl)), epgUrl(std::move(epgUrl))
{
}

} // namespace kelm

/*
 * Finds "--popout" on the command line and decodes the four values after it: a JSON list of
 * channels, a start index, a volume and an audio device. popoutIndex gives the position that
 * parsePopoutArguments takes as `i`. The result is either a complete PopoutArguments or the first
 * error met; only a bad volume is replaced instead of refused.
 */
#include "core/startup/popoutarguments.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace kelm {

namespace {
const QString popoutFlag = QStringLiteral("--popout");
const QString noDevice = QStringLiteral("null");

Result<PopoutChannel> toStringMap(const nlohmann::json &element)
{
    if (!element.is_object())
        return makeError(QStringLiteral("--popout: chaque chaîne doit être un objet"));
    PopoutChannel channel;
    for (const auto &[key, value] : element.items()) {
        // One number, null or nested value is enough to refuse the whole list, as {"name": 5}
        // would.
        if (!value.is_string())
            return makeError(QStringLiteral("--popout: la valeur de \"%1\" n'est pas un texte")
                                 .arg(QString::fromStdString(key)));
        channel.fields.insert(QString::fromStdString(key),
                              QString::fromStdString(value.get<std::string>()));
    }
    return channel;
}
} // namespace

std::optional<qsizetype> popoutIndex(const QStringList &arguments)
{
    const qsizetype i = arguments.indexOf(popoutFlag);
    // The last value sits at i + 4: with the flag at index 1, the list needs at least six entries.
    if (i < 0 || i + 4 >= arguments.size())
        return std::nullopt;
    return i;
}

Result<PopoutArguments> parsePopoutArguments(const QStringList &arguments, qsizetype i)
{
    // Repeats the bounds test for callers that pass their own index, since every access below
    // relies on it.
    if (i < 0 || i + 4 >= arguments.size())
        return makeError(QStringLiteral("--popout: quatre valeurs attendues"));

    PopoutArguments out;
    bool ok = false;
    out.startIndex = arguments[i + 2].toInt(&ok);
    if (!ok)
        return makeError(QStringLiteral("--popout: index de départ invalide: %1").arg(arguments[i + 2]));

    // A volume that does not parse, or is not a finite number, means full volume.
    const double volume = arguments[i + 3].toDouble(&ok);
    out.volume = ok && std::isfinite(volume) ? volume : 100.0;

    // The text "null" leaves audioDevice unset; any other text, even an empty one, is kept as the
    // device.
    if (arguments[i + 4] != noDevice)
        out.audioDevice = arguments[i + 4];

    const nlohmann::json list =
        nlohmann::json::parse(arguments[i + 1].toStdString(), nullptr, /*allow_exceptions=*/false);
    // With exceptions turned off, malformed JSON comes back as a discarded value, so it has to be
    // tested here.
    if (list.is_discarded() || !list.is_array())
        return makeError(QStringLiteral("--popout: la liste des chaînes n'est pas une liste JSON"));
    for (const nlohmann::json &element : list) {
        Result<PopoutChannel> channel = toStringMap(element);
        if (!channel)
            return channel.error();
        out.channels.push_back(std::move(channel.value()));
    }

    // The window needs something to play and a channel to start with.
    if (out.channels.empty())
        return makeError(QStringLiteral("--popout: aucune chaîne"));
    // This needs the finished list: with three channels, 0 to 2 pass and 3 is refused.
    if (out.startIndex < 0 || out.startIndex >= int(out.channels.size()))
        return makeError(QStringLiteral("--popout: index de départ hors de la liste"));
    return out;
}

} // namespace kelm

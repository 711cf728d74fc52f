#include "core/startup/popoutcommandline.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>

namespace kelm {

QString shortestRealText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("100.0"); // the reader's own reading of a volume that is not a number
    std::array<char, 64> buffer{};
    // The fixed form without a precision is the shortest that reads back to the same number.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed);
    if (error != std::errc())
        return QString::number(value, 'f', 1);
    QString text = QString::fromLatin1(buffer.data(), int(end - buffer.data()));
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QStringList popoutCommandLine(const PopoutLaunch &launch)
{
    nlohmann::ordered_json channel;
    channel["name"] = launch.name.toStdString();
    channel["url"] = launch.url.toStdString();
    const nlohmann::ordered_json channels = nlohmann::ordered_json::array({channel});
    // A text Qt could not encode cleanly must not throw on the way out.
    const std::string json = channels.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return {QStringLiteral("--popout"), QString::fromStdString(json), QStringLiteral("0"),
            shortestRealText(launch.volume), launch.audioDevice.value_or(QStringLiteral("null"))};
}

} // namespace kelm

#pragma once

#include "core/result.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kelm {

// One channel of a pop-out window: the decoded JSON object, all of whose members are texts.
struct PopoutChannel {
    QMap<QString, QString> fields;
    QString name() const { return fields.value(QStringLiteral("name")); }
    QString url() const { return fields.value(QStringLiteral("url")); }
};

struct PopoutArguments {
    std::vector<PopoutChannel> channels;
    int startIndex = 0;
    double volume = 100.0;
    std::optional<QString> audioDevice; // none: the engine's default device
};

// The index of the first "--popout" when four values follow it; otherwise none (a normal start).
std::optional<qsizetype> popoutIndex(const QStringList &arguments);

// Parses the four values after arguments[index]. Errors end the pop-out process with exit code 1.
Result<PopoutArguments> parsePopoutArguments(const QStringList &arguments, qsizetype index);

} // namespace kelm

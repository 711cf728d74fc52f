/*
 * Default save chooser: finishes with no path and shows nothing.
 */
#include "core/files/filedialogs.h"

namespace kelm {

QCoro::Task<std::optional<QString>> FileDialogs::saveFile(QString, QString, QStringList)
{
    co_return std::nullopt;
}

} // namespace kelm

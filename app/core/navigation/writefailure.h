#pragma once

#include "core/navigation/navigator.h"
#include "core/result.h"

#include <QCoroTask>

namespace kelm {

// The red message bar's text for a failed operation.
inline QString errorMessageText(const Error &error)
{
    return QStringLiteral("Error: Exception: ") + error.message;
}

// Lets a box write run on without anyone waiting for it, and shows its error in the red
// message bar when it fails: a write to a box that is not open never passes for a success.
template <typename T>
QCoro::Task<> reportWriteFailure(QCoro::Task<Result<T>> write)
{
    Result<T> result = co_await std::move(write);
    if (!result)
        navigator().showMessage(errorMessageText(result.error()), MessageKind::Error);
}

} // namespace kelm

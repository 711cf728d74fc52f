#pragma once

#include <QPointer>
#include <QString>

#include <QCoroTask>

namespace kelm {

class StreamView;

// The engine's own recorder on one video surface ("record-file"): it writes what the
// surface receives. True only when the surface holds an engine player and the engine did not
// say that it cannot write the file (it accepts any path and complains in its log after).
QCoro::Task<bool> startEngineRecording(QPointer<StreamView> surface, QString path);

// Clears "record-file"; true when the surface holds an engine player (failures ignored).
QCoro::Task<bool> stopEngineRecording(QPointer<StreamView> surface);

} // namespace kelm

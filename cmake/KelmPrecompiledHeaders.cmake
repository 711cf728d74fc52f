# Headers that nearly every translation unit of the project parses: Qt's core types, QML
# registration, the coroutine types and the standard library. Parsed once per target
# instead of once per file, they take about a quarter off each file's compile time.
set(KELM_COMMON_HEADERS
  <algorithm> <chrono> <functional> <memory> <optional> <vector>
  <QByteArray> <QDir> <QElapsedTimer> <QFile> <QFileInfo> <QFuture> <QHash> <QList>
  <QObject> <QPointer> <QQmlEngine> <QQuickItem> <QString> <QStringList> <QTimer> <QUrl>
  <QtQml/qqmlregistration.h> <QCoroTask> <QCoroFuture>)

function(kelm_precompile_common_headers target)
  target_precompile_headers(${target} PRIVATE ${KELM_COMMON_HEADERS} ${ARGN})
endfunction()

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// The downloads screen's own part: how it closes. The queue and its buttons are the
// recording domain's DownloadJobModel.
class DownloadsController : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;

    Q_INVOKABLE void close();
    // A remote action on the screen: back closes it; true when handled.
    Q_INVOKABLE bool handleAction(int action);
};

} // namespace kelm

#pragma once

#include "core/accounts/filedialogs.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

namespace kelm {

// FileDialogs through Qt Quick Dialogs, shown over the window of `context` (a QML object).
class QuickFileDialogs final : public FileDialogs {
public:
    explicit QuickFileDialogs(QObject *context);

    QCoro::Task<std::optional<QString>> pickFile(QStringList nameFilters) override;
    QCoro::Task<std::optional<QString>> pickFolder() override;

private:
    QCoro::Task<std::optional<QString>> run(QByteArray qml, QString objectName, QVariantMap properties,
                                            const char *resultProperty);

    QPointer<QObject> m_context;
};

} // namespace kelm

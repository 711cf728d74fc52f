#pragma once

#include "core/files/filedialogs.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace kelm {

// FileDialogs shown over the window of `context` (a QML object): the desktop's own dialog when
// the platform offers one, otherwise the app's own chooser (dark, in the UI language, driven
// by the remote) instead of the toolkit's plain fallback.
class QuickFileDialogs final : public FileDialogs {
public:
    explicit QuickFileDialogs(QObject *context);

    QCoro::Task<std::optional<QString>> pickFile(QStringList nameFilters) override;
    QCoro::Task<std::optional<QString>> pickFolder() override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString defaultName, QStringList nameFilters) override;

    // Whether the platform has a native file dialog (a desktop theme or portal).
    static bool platformOffersNativeDialog();
    // Tests choose the app's own chooser whatever the platform offers.
    void setUseNativeDialog(bool native) { m_native = native; }

private:
    struct Source {
        QByteArray qml; // an inline component, or
        QUrl url;       // a component file
    };
    QCoro::Task<std::optional<QString>> run(Source source, QString objectName, QVariantMap properties,
                                            const char *resultProperty);

    QPointer<QObject> m_context;
    bool m_native;
};

} // namespace kelm

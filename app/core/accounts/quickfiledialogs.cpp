#include "core/accounts/quickfiledialogs.h"

#include "core/accounts/dialogoutcome.h"
#include "core/logging.h"

#include <QCoroFuture>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

namespace kelm {

namespace {

QQuickWindow *windowOf(QObject *object)
{
    for (QObject *o = object; o; o = o->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(o); item && item->window())
            return item->window();
        if (auto *window = qobject_cast<QQuickWindow *>(o))
            return window;
    }
    return qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow());
}

} // namespace

QuickFileDialogs::QuickFileDialogs(QObject *context) : m_context(context) {}

QCoro::Task<std::optional<QString>> QuickFileDialogs::pickFile(QStringList nameFilters)
{
    return run(QByteArrayLiteral("import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.OpenFile }"),
               {{QStringLiteral("nameFilters"), nameFilters}}, "selectedFile");
}

QCoro::Task<std::optional<QString>> QuickFileDialogs::pickFolder()
{
    return run(QByteArrayLiteral("import QtQuick.Dialogs\nFolderDialog {}"), {{QStringLiteral("title"), QString()}},
               "selectedFolder");
}

QCoro::Task<std::optional<QString>> QuickFileDialogs::run(QByteArray qml, QVariantMap properties,
                                                          const char *resultProperty)
{
    QQmlEngine *engine = m_context ? qmlEngine(m_context) : nullptr;
    if (!engine) {
        qCWarning(lcCore) << "⚠️ Sélecteur de fichiers indisponible: aucun moteur QML";
        co_return std::nullopt;
    }
    QQmlComponent component(engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/kelm/core/accounts/picker.qml")));
    QPointer<QObject> dialog = component.createWithInitialProperties(properties);
    if (!dialog) {
        qCWarning(lcCore).noquote() << "⚠️ Sélecteur de fichiers indisponible: " + component.errorString();
        co_return std::nullopt;
    }
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    if (QQuickWindow *window = windowOf(m_context))
        dialog->setProperty("parentWindow", QVariant::fromValue(window));

    auto *outcome = new DialogOutcome(dialog);
    QFuture<bool> answered = outcome->future();
    QMetaObject::invokeMethod(dialog, "open");
    const bool accepted = co_await answered;

    std::optional<QString> chosen;
    if (accepted && dialog) {
        const QUrl url = dialog->property(resultProperty).toUrl();
        if (url.isLocalFile())
            chosen = QDir::toNativeSeparators(url.toLocalFile());
    }
    if (dialog)
        dialog->deleteLater();
    co_return chosen;
}

} // namespace kelm

/*
 * Asks the user for a file or a folder through a Qt Quick dialog and returns the choice as a
 * native path. Both requests go through one coroutine, which finds the window, creates or reuses
 * the dialog kept under it, sets it up, opens it and waits for the answer. An empty result covers
 * a cancelled dialog, one that is already open and one that cannot be shown.
 */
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

// Climbs the parents from the object to the first item that sits in a window or the first window
// itself. When the climb finds none, or the object is null, the focused window is taken if it is a
// Qt Quick one.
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
               "kelmAccountFileDialog", {{QStringLiteral("nameFilters"), nameFilters}}, "selectedFile");
}

QCoro::Task<std::optional<QString>> QuickFileDialogs::pickFolder()
{
    return run(QByteArrayLiteral("import QtQuick.Dialogs\nFolderDialog {}"), "kelmAccountFolderDialog",
               {{QStringLiteral("title"), QString()}}, "selectedFolder");
}

QCoro::Task<std::optional<QString>> QuickFileDialogs::run(QByteArray qml, QString objectName,
                                                          QVariantMap properties, const char *resultProperty)
{
    QQmlEngine *engine = m_context ? qmlEngine(m_context) : nullptr;
    QQuickWindow *window = windowOf(m_context);
    if (!engine || !window) {
        qCWarning(lcCore) << "⚠️ Sélecteur de fichiers indisponible: aucune fenêtre QML";
        co_return std::nullopt;
    }
    // Start from the user's home rather than the program's working folder.
    properties.insert(QStringLiteral("currentFolder"), QUrl::fromLocalFile(QDir::homePath()));

    // One dialog of each kind per window, kept with the window as if declared in it: a Qt Quick
    // dialog deleted while its window lives leaves its popup behind, which then corrupts memory
    // when the window goes.
    QPointer<QObject> dialog = window->findChild<QObject *>(objectName, Qt::FindDirectChildrenOnly);
    if (!dialog) {
        QQmlComponent component(engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/kelm/core/accounts/picker.qml")));
        dialog = component.create();
        if (!dialog) {
            qCWarning(lcCore).noquote() << "⚠️ Sélecteur de fichiers indisponible: " + component.errorString();
            co_return std::nullopt;
        }
        // The window becomes the owner through setParent below, so the QML garbage collector must
        // not delete the dialog. The object name and the parent are what the search above matches;
        // without either, the next request would create a second dialog.
        QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
        dialog->setObjectName(objectName);
        dialog->setParent(window);
        dialog->setProperty("parentWindow", QVariant::fromValue(window));
    }
    if (dialog->property("visible").toBool())
        co_return std::nullopt; // already open for an earlier request
    // Set at each request, since a reused dialog still holds the filters and folder of the one
    // before.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        dialog->setProperty(it.key().toUtf8().constData(), it.value());

    auto *outcome = new DialogOutcome(dialog);
    // The future is taken before the dialog opens, so the wait covers an answer however early it
    // comes.
    QFuture<bool> answered = outcome->future();
    QMetaObject::invokeMethod(dialog, "open");
    const bool accepted = co_await answered;
    outcome->deleteLater();

    std::optional<QString> chosen;
    // The window may go during the wait and take the dialog with it; the guarded pointer is then
    // null.
    if (accepted && dialog) {
        const QUrl url = dialog->property(resultProperty).toUrl();
        if (url.isLocalFile())
            chosen = QDir::toNativeSeparators(url.toLocalFile());
    }
    co_return chosen;
}

} // namespace kelm

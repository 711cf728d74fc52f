/*
 * Asks the user for a file, a save target or a folder, through the platform's dialog where the
 * theme offers one and the app's own QML chooser otherwise. The three public requests differ in
 * the QML source, the properties and the name of the result property they give to run(). That
 * coroutine finds the window, creates or reuses a dialog kept under it, opens it and waits for the
 * answer. No value comes back for a cancelled choice, a dialog already open or one that could not
 * be built.
 */
#include "ui/files/quickfiledialogs.h"

#include "ui/files/dialogoutcome.h"
#include "ui/logging.h"

#include <QCoroFuture>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformtheme.h>

namespace kelm {

namespace {

const QUrl pickerUrl(QStringLiteral("qrc:/qt/qml/Kelm/Ui/FilePickerDialog.qml"));

// The app's own chooser is one dialog for every kind of choice: each request sets all of it.
QVariantMap ownPickerMode(bool foldersOnly, bool saving, const QString &heading, const QString &fileName,
                          const QStringList &nameFilters)
{
    return {{QStringLiteral("foldersOnly"), foldersOnly},
            {QStringLiteral("saving"), saving},
            {QStringLiteral("heading"), heading},
            {QStringLiteral("fileName"), fileName},
            {QStringLiteral("nameFilters"), nameFilters}};
}

QQuickWindow *windowOf(QObject *object)
{
    // Climbs the QObject parents until an item placed in a window, or a window itself, turns up. A
    // null object skips the loop.
    for (QObject *o = object; o; o = o->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(o); item && item->window())
            return item->window();
        if (auto *window = qobject_cast<QQuickWindow *>(o))
            return window;
    }
    // The last resort for a context outside any window; null when the focused window is not a Qt
    // Quick one, or none has focus.
    return qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow());
}

} // namespace

// The kind of dialog is settled once here and holds for every later request.
QuickFileDialogs::QuickFileDialogs(QObject *context) : m_context(context), m_native(platformOffersNativeDialog()) {}

bool QuickFileDialogs::platformOffersNativeDialog()
{
    // Without a platform theme the answer is no, which selects the app's own chooser.
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    return theme && theme->usePlatformNativeDialog(QPlatformTheme::FileDialog);
}

QCoro::Task<std::optional<QString>> QuickFileDialogs::pickFile(QStringList nameFilters)
{
    if (m_native)
        return run({QByteArrayLiteral("import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.OpenFile }"), {}},
                   "kelmAccountFileDialog", {{QStringLiteral("nameFilters"), nameFilters}}, "selectedFile");
    // The app's chooser goes by the same object name in all three requests, so they share one
    // instance per window. A folder request made while a file choice is open therefore gets no
    // value.
    return run({{}, pickerUrl}, "kelmAccountFilePicker", ownPickerMode(false, false, {}, {}, nameFilters),
               "selectedPath");
}

QCoro::Task<std::optional<QString>> QuickFileDialogs::saveFile(QString title, QString defaultName,
                                                               QStringList nameFilters)
{
    // The suggested name is turned into a full URL under the user's home, because selectedFile
    // takes a URL and not a bare name.
    if (m_native)
        return run({QByteArrayLiteral("import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.SaveFile }"), {}},
                   "kelmAccountSaveDialog",
                   {{QStringLiteral("title"), title},
                    {QStringLiteral("nameFilters"), nameFilters},
                    {QStringLiteral("selectedFile"), QUrl::fromLocalFile(QDir::home().filePath(defaultName))}},
                   "selectedFile");
    return run({{}, pickerUrl}, "kelmAccountFilePicker", ownPickerMode(false, true, title, defaultName, nameFilters),
               "selectedPath");
}

QCoro::Task<std::optional<QString>> QuickFileDialogs::pickFolder()
{
    if (m_native)
        return run({QByteArrayLiteral("import QtQuick.Dialogs\nFolderDialog {}"), {}}, "kelmAccountFolderDialog",
                   {{QStringLiteral("title"), QString()}}, "selectedFolder");
    return run({{}, pickerUrl}, "kelmAccountFilePicker", ownPickerMode(true, false, {}, {}, {}), "selectedPath");
}

QCoro::Task<std::optional<QString>> QuickFileDialogs::run(Source source, QString objectName, QVariantMap properties,
                                                          const char *resultProperty)
{
    QQmlEngine *engine = m_context ? qmlEngine(m_context) : nullptr;
    QQuickWindow *window = windowOf(m_context);
    if (!engine || !window) {
        qCWarning(lcUi) << "⚠️ Sélecteur de fichiers indisponible: aucune fenêtre QML";
        co_return std::nullopt;
    }
    // A source holds either inline QML or a URL; the URL being set marks the app's own chooser.
    const bool ownPicker = !source.url.isEmpty();
    // Start from the user's home rather than the program's working folder.
    if (ownPicker)
        properties.insert(QStringLiteral("startFolder"), QDir::homePath());
    else
        properties.insert(QStringLiteral("currentFolder"), QUrl::fromLocalFile(QDir::homePath()));

    // One dialog of each kind per window, kept with the window as if declared in it: a Qt Quick
    // dialog deleted while its window lives leaves its popup behind, which then corrupts memory
    // when the window goes.
    QPointer<QObject> dialog = window->findChild<QObject *>(objectName, Qt::FindDirectChildrenOnly);
    if (!dialog) {
        QQmlComponent component(engine);
        if (ownPicker)
            component.loadUrl(source.url);
        else
            component.setData(source.qml, QUrl(QStringLiteral("qrc:/kelm/core/accounts/picker.qml")));
        // The app's chooser is a popup of the window: it is built over the window's content.
        dialog = ownPicker ? component.createWithInitialProperties(
                                 {{QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}})
                           : component.create();
        // Also reached when the QML failed to load or compile, since create then returns null;
        // errorString() holds the reason.
        if (!dialog) {
            qCWarning(lcUi).noquote() << "⚠️ Sélecteur de fichiers indisponible: " + component.errorString();
            co_return std::nullopt;
        }
        // Keeps the QML engine's garbage collector from deleting a dialog that is meant to be
        // reused.
        QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
        dialog->setObjectName(objectName);
        // The search above looks for this name among the window's direct children, so both the
        // name and the parent are needed to find the dialog next time. The parent also ends its
        // life with the window.
        dialog->setParent(window);
        if (!ownPicker)
            dialog->setProperty("parentWindow", QVariant::fromValue(window));
    }
    // Tested before the properties are set, so a second request cannot alter the dialog the user
    // is looking at.
    if (dialog->property("visible").toBool())
        co_return std::nullopt; // already open for an earlier request
    // A reused dialog still holds the values of its last request, so they are written on every
    // call.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        dialog->setProperty(it.key().toUtf8().constData(), it.value());

    // A fresh outcome for each request, as its promise can be answered once while the dialog is
    // used repeatedly. It is connected and its future taken before the dialog opens, so even an
    // immediate answer is caught.
    auto *outcome = new DialogOutcome(dialog);
    QFuture<bool> answered = outcome->future();
    QMetaObject::invokeMethod(dialog, "open");
    const bool accepted = co_await answered;
    outcome->deleteLater();

    std::optional<QString> chosen;
    // The QPointer reads as null if the dialog was destroyed during the wait.
    if (accepted && dialog) {
        const QVariant result = dialog->property(resultProperty);
        // The type of the result tells the two kinds apart: a URL is converted to a native path,
        // and anything else is read as text. A URL that is not a local file leaves the choice
        // empty, as does an empty text.
        if (result.userType() == QMetaType::QUrl) {
            if (const QUrl url = result.toUrl(); url.isLocalFile())
                chosen = QDir::toNativeSeparators(url.toLocalFile());
        } else if (const QString path = result.toString(); !path.isEmpty()) {
            chosen = path;
        }
    }
    co_return chosen;
}

} // namespace kelm

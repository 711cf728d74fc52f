#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kelm {

class StateContainer;

// The UI texts for QML: `Texts.tr("tv_channels")` in a binding shows the text in the current
// language and follows every language change at once.
class Texts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QStringList languages READ languages CONSTANT)

public:
    // Follows languageProvider of `container`; without a container the language lives here.
    explicit Texts(StateContainer *container, QObject *parent = nullptr);
    ~Texts() override;

    static Texts *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    QString language() const { return m_language; }
    void setLanguage(const QString &code);
    QStringList languages() const;

    Q_INVOKABLE QString tr(const QString &key, const QVariantList &args = {}) const;
    // "Français 🇫🇷" for "fr": the entries of the language chooser.
    Q_INVOKABLE QString languageLabel(const QString &code) const;

Q_SIGNALS:
    void languageChanged();

private:
    void syncFromNotifier();
    void applyLanguage(const QString &code);
    void dependOnLanguage() const;

    QPointer<StateContainer> m_container;
    QString m_language;
};

} // namespace kelm

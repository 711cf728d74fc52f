#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StateContainer;

// Behind the accent colour section of the general settings: the presets, which one is
// current, and the choice of one.
class AccentPickerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Each: key, label, color, emoji, tooltip ("🌊 Océan").
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    // The current preset's key; empty when the accent is no preset.
    Q_PROPERTY(QString currentKey READ currentKey NOTIFY accentChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY accentChanged)

public:
    explicit AccentPickerController(QObject *parent = nullptr);
    AccentPickerController(StateContainer *container, QObject *parent);

    QVariantList presets() const;
    QString currentKey() const;
    QColor accent() const;

    // Stores and publishes the preset's colour; an unknown key does nothing.
    Q_INVOKABLE void choose(const QString &key);

Q_SIGNALS:
    void accentChanged();

private:
    QPointer<StateContainer> m_container;
};

} // namespace kelm

#pragma once

#include "core/input/keymapping.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kelm {

class StateContainer;

// The rows of the controls settings: one per action in action order, with the label of its
// binding, following the mapping as it changes. It also turns what the capture dialog receives
// (a key, a mouse button, a wheel step) into a binding; QML only forwards the events.
class KeyBindingsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Role {
        ActionTextRole = Qt::UserRole + 1, // "AppAction.select"
        LabelRole,                         // the chip: the binding's label, "..." without one
        CodeRole,
        TitleKeyRole,                      // "action_select": the text key of the row's title
    };
    Q_ENUM(Role)

    explicit KeyBindingsModel(QObject *parent = nullptr);
    KeyBindingsModel(StateContainer *container, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The defaults again, stored at once.
    Q_INVOKABLE void resetKeyMapping();
    // A key-down in the capture dialog: any key with a logical id binds it (Escape and Enter
    // too); a key without one (a modifier alone) binds nothing. True when the row was bound.
    Q_INVOKABLE bool captureKey(int row, int key, int modifiers);
    // A press in the capture dialog: the secondary, middle, back or forward button binds its
    // mouse code; the primary button binds nothing.
    Q_INVOKABLE bool captureMouseButton(int row, int button);
    // A wheel step in the capture dialog (Qt's angle and pixel deltas); no vertical part binds
    // nothing.
    Q_INVOKABLE bool captureWheel(int row, int angleDeltaY, int pixelDeltaY);

private:
    bool bind(int row, qint64 code);
    void sync();

    QPointer<StateContainer> m_container;
    KeyMapping m_mapping;
};

} // namespace kelm

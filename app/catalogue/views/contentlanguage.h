#pragma once

#include "core/state/statecontainer.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// The content-language code that narrows the home rows ("ALL", "FR", "PT", "EN", "ES", "AR",
// "DE", "IT", "TR" from the header menu; any other text is kept too). Read once from the
// settings key content_lang ("FR" by default).
class ContentLanguageNotifier : public StateHolder<QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by the state container")
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)

public:
    explicit ContentLanguageNotifier(StateContainer &container);

    QString code() const { return value(); }
    // Publishes the code, then stores it under content_lang without waiting.
    void setCode(const QString &code);

private:
    StateContainer &m_container;
};

extern const Provider<ContentLanguageNotifier> contentLanguageProvider;

// Whether a group name belongs to the content language `code` (both compared upper-cased).
// Callers pass the item's group, or the empty text when it has none.
bool matchesContentLanguage(const QString &name, const QString &code);

} // namespace kelm

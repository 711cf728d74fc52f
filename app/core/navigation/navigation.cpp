#include "core/navigation/navigation.h"

#include "core/navigation/navigator.h"

namespace kelm {

void Navigation::push(const QString &module, const QString &screen, const QVariantMap &properties)
{
    navigator().push({module, screen, properties});
}

void Navigation::replace(const QString &module, const QString &screen, const QVariantMap &properties)
{
    navigator().replace({module, screen, properties});
}

void Navigation::replaceAll(const QString &module, const QString &screen, const QVariantMap &properties)
{
    navigator().replaceAll({module, screen, properties});
}

void Navigation::pop()
{
    navigator().pop();
}

void Navigation::showMessage(const QString &text, int kind)
{
    MessageKind k = MessageKind::Info;
    switch (kind) {
    case Success: k = MessageKind::Success; break;
    case Error: k = MessageKind::Error; break;
    case Notice: k = MessageKind::Notice; break;
    default: break;
    }
    navigator().showMessage(text, k);
}

} // namespace kelm

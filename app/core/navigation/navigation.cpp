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
    const MessageKind k = kind == Success ? MessageKind::Success : kind == Error ? MessageKind::Error : MessageKind::Info;
    navigator().showMessage(text, k);
}

} // namespace kelm

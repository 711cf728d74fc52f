/*
 * Keeps the process-wide navigator in a function-local static and supplies the behaviour of
 * navigators without screens. navigator() reaches whatever installNavigator stored last, and fills
 * a null slot with one that only logs. The base pushForResult and finish rest on the virtual push
 * and pop and drop the value, so an implementation that delivers results must override both.
 */
#include "core/navigation/navigator.h"

#include "core/logging.h"

namespace kelm {

QCoro::Task<std::optional<QVariant>> Navigator::pushForResult(Route route)
{
    push(std::move(route));
    co_return std::nullopt;
}

void Navigator::finish(const QObject *, QVariant)
{
    pop();
}

namespace {

// Stands in where no composition runs (tools, tests of one area): says what was asked.
class LoggingNavigator final : public Navigator {
public:
    void push(Route route) override { log("push", route); }
    void replace(Route route) override { log("replace", route); }
    void replaceAll(Route route) override { log("replaceAll", route); }
    void pop() override { qCWarning(lcCore) << "🧭 pop sans navigation"; }
    void showMessage(QString text, MessageKind) override
    {
        qCWarning(lcCore).noquote() << "🧭 Message sans navigation: " + text;
    }

private:
    static void log(const char *what, const Route &route)
    {
        qCWarning(lcCore).noquote() << QStringLiteral("🧭 %1 sans navigation: %2")
                                           .arg(QLatin1String(what), routeName(route.id));
    }
};

std::shared_ptr<Navigator> &installed()
{
    static std::shared_ptr<Navigator> navigator;
    return navigator;
}

} // namespace

Navigator &navigator()
{
    if (!installed())
        installed() = std::make_shared<LoggingNavigator>();
    // The reference owns nothing: a later installNavigator can destroy the object behind it, so
    // fetch it anew for each use.
    return *installed();
}

void installNavigator(std::shared_ptr<Navigator> navigator)
{
    installed() = std::move(navigator);
}

} // namespace kelm

#pragma once

#include "core/navigation/navigator.h"

#include <QStringList>

#include <memory>

namespace kelm::test {

// Records what screens ask of the navigator; installed for the lifetime of the object.
class FakeNavigator final : public Navigator {
public:
    // A player route goes to `players`, the others to `routes` ("push Settings").
    void push(Route route) override
    {
        pushed.push_back(route);
        if (const auto *player = std::get_if<PlayerArguments>(&route.arguments))
            players.push_back({player->items, player->index});
        else
            routes << QStringLiteral("push ") + routeName(route.id);
    }
    // Pushes, then answers with `answer` (none by default, like a screen closed by back).
    QCoro::Task<std::optional<QVariant>> pushForResult(Route route) override
    {
        push(std::move(route));
        co_return answer;
    }
    void replace(Route route) override
    {
        routes << QStringLiteral("replace ") + routeName(route.id);
        if (const auto *player = std::get_if<PlayerArguments>(&route.arguments))
            replacedPlayers.push_back({player->items, player->index});
        replaced.push_back(std::move(route));
    }
    // A screen finishing with a value: recorded, then popped as the navigator does.
    void finish(const QObject *, QVariant value) override
    {
        finished.push_back(std::move(value));
        pop();
    }
    void replaceAll(Route route) override { routes << QStringLiteral("replaceAll ") + routeName(route.id); }
    void pop() override { routes << QStringLiteral("pop"); }
    void showMessage(QString text, MessageKind kind) override
    {
        messages << text;
        kinds.push_back(kind);
    }

    QStringList routes;
    std::vector<Route> pushed; // every route pushed, player routes too
    std::vector<Route> replaced;
    QStringList messages;
    std::vector<MessageKind> kinds;
    std::vector<std::pair<ContentList, int>> players;
    std::vector<std::pair<ContentList, int>> replacedPlayers;
    std::vector<QVariant> finished;
    std::optional<QVariant> answer;
};

// Installs a FakeNavigator and takes it down again.
struct InstalledNavigator {
    std::shared_ptr<FakeNavigator> fake = std::make_shared<FakeNavigator>();
    InstalledNavigator() { installNavigator(fake); }
    ~InstalledNavigator() { installNavigator(nullptr); }
    FakeNavigator *operator->() { return fake.get(); }
};

} // namespace kelm::test

#pragma once

#include "core/navigation/navigator.h"

#include <QStringList>

#include <memory>

namespace kelm::test {

// Records what screens ask of the navigator; installed for the lifetime of the object.
class FakeNavigator final : public Navigator {
public:
    void openPlayer(ContentList items, int index) override { players.push_back({std::move(items), index}); }
    void push(Route route) override { routes << QStringLiteral("push ") + route.module + '/' + route.screen; }
    void replace(Route route) override { routes << QStringLiteral("replace ") + route.module + '/' + route.screen; }
    void replaceAll(Route route) override { routes << QStringLiteral("replaceAll ") + route.module + '/' + route.screen; }
    void pop() override { routes << QStringLiteral("pop"); }
    void showMessage(QString text, MessageKind kind) override
    {
        messages << text;
        kinds.push_back(kind);
    }

    QStringList routes;
    QStringList messages;
    std::vector<MessageKind> kinds;
    std::vector<std::pair<ContentList, int>> players;
};

// Installs a FakeNavigator and takes it down again.
struct InstalledNavigator {
    std::shared_ptr<FakeNavigator> fake = std::make_shared<FakeNavigator>();
    InstalledNavigator() { installNavigator(fake); }
    ~InstalledNavigator() { installNavigator(nullptr); }
    FakeNavigator *operator->() { return fake.get(); }
};

} // namespace kelm::test

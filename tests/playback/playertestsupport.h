#pragma once

// Shared pieces of the player tests: a data folder with the settings and resume boxes, the
// state container over them, a recording navigator, a window manager that only remembers, and
// content items.

#include "core/accounts/fakenavigator.h"
#include "core/box/boxstore.h"
#include "core/boxnames.h"
#include "core/records/contentitem.h"
#include "core/records/recordadapters.h"
#include "core/settings/settings.h"
#include "core/settings/settingskeys.h"
#include "core/state/statecontainer.h"
#include "playback/player/playercontroller.h"
#include "playback/player/playerwindow.h"
#include "playback/player/playerwindowmodes.h"
#include "support/tempdatafolder.h"

#include <QRect>
#include <QStringList>

#include <gtest/gtest.h>

namespace kelm::test {

// A content item; `extra` as key/value texts ("type", "live").
ContentItemPtr playerItem(const QString &id, const QString &name, const QString &url,
                          std::initializer_list<std::pair<QString, BoxValue>> extra = {});

// A window of a 1920 x 1080 work area that applies every request at once and logs it.
class FakePlayerWindow final : public PlayerWindow {
    Q_OBJECT
public:
    bool isFullScreen() const override { return full; }
    void setFullScreen(bool on) override;
    QSize size() const override { return geometry.size(); }
    void setSize(QSize size) override;
    QPoint position() const override { return geometry.topLeft(); }
    void setPosition(QPoint position) override;
    void setMinimumSize(QSize size) override;
    void setAlwaysOnTop(bool on) override;
    void applyPlayerStyle() override { calls << QStringLiteral("style"); }
    void centre() override;
    void alignBottomRight() override;
    void startDrag() override { calls << QStringLiteral("drag"); }

    QRect workArea{0, 0, 1920, 1080};
    QRect geometry{100, 100, 1280, 720};
    QRect normalGeometry;
    QSize minimum{960, 540};
    bool full = false;
    bool onTop = false;
    QStringList calls;
};

struct PlayerFixture : ::testing::Test {
    TempDataFolder data;
    std::unique_ptr<BoxStore> store;
    std::unique_ptr<StateContainer> container;
    InstalledNavigator navigator;

    void SetUp() override;
    void TearDown() override;
    Settings settings() const { return Settings::of(*container); }
    Box &resumeBox() { return *store->box(BoxNames::resume).value(); }
};

} // namespace kelm::test

/*
 * Declares a window double whose getters read the same public fields that its setters change, so a
 * test can prepare a geometry, run the player's window code and inspect the outcome without a
 * display.
 */
#pragma once

#include "features/player/playerwindow.h"

#include <QRect>
#include <QStringList>

namespace kelm::test {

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
    // Filled on entering full screen and read on leaving it; null until the first entry.
    QRect normalGeometry;
    QSize minimum{960, 540};
    bool full = false;
    bool onTop = false;
    QStringList calls;
};

} // namespace kelm::test

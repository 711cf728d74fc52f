/*
 * Holds five writable inputs and a stored favourite flag, and computes the other properties from
 * them inside their getters. What depends on the inputs alone is notified through inputsChanged,
 * so one change makes QML read all those bindings again. The favourite flag and the star badge
 * have signals of their own because they can also change while the inputs stay the same.
 */
#pragma once

#include "shell/components/networkimage.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kelm {

// What a content tile looks like for its item and its hovered, focused and selected flags:
// frame, glow, badges, play overlay, image fitting and the hero tag. The tile's QML only
// draws what this says.
class ContentTileState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString itemId READ itemId WRITE setItemId NOTIFY inputsChanged)
    Q_PROPERTY(bool posterStyle READ posterStyle WRITE setPosterStyle NOTIFY inputsChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY inputsChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY inputsChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY inputsChanged)

    Q_PROPERTY(bool favorite READ favorite NOTIFY favoriteChanged)
    Q_PROPERTY(bool active READ active NOTIFY inputsChanged)
    Q_PROPERTY(QString heroTag READ heroTag NOTIFY inputsChanged)
    Q_PROPERTY(QColor borderColor READ borderColor NOTIFY inputsChanged)
    Q_PROPERTY(int borderWidth READ borderWidth NOTIFY inputsChanged)
    Q_PROPERTY(QColor glowColor READ glowColor NOTIFY inputsChanged)
    Q_PROPERTY(bool showCheckBadge READ showCheckBadge NOTIFY inputsChanged)
    Q_PROPERTY(bool showStarBadge READ showStarBadge NOTIFY badgeChanged)
    Q_PROPERTY(bool showPlayOverlay READ showPlayOverlay NOTIFY inputsChanged)
    Q_PROPERTY(qreal imageShare READ imageShare NOTIFY inputsChanged)
    Q_PROPERTY(kelm::NetworkImage::Fit imageFit READ imageFit NOTIFY inputsChanged)
    Q_PROPERTY(int imageCacheWidth READ imageCacheWidth NOTIFY inputsChanged)
    Q_PROPERTY(int fallbackIcon READ fallbackIcon NOTIFY inputsChanged)
    Q_PROPERTY(QColor nameColor READ nameColor NOTIFY inputsChanged)
    Q_PROPERTY(bool nameBold READ nameBold NOTIFY inputsChanged)
    Q_PROPERTY(QColor nameBackground READ nameBackground NOTIFY inputsChanged)

public:
    static constexpr QRgb blueAccent = 0xFF448AFF;
    static constexpr QRgb amber = 0xFFFFC107;

    explicit ContentTileState(QObject *parent = nullptr);

    QString itemId() const { return m_itemId; }
    void setItemId(const QString &id);
    bool posterStyle() const { return m_posterStyle; }
    // The setters of the four flags hand their member to setFlag by reference, so the equality
    // check and the signal are written once.
    void setPosterStyle(bool on) { setFlag(m_posterStyle, on); }
    bool selected() const { return m_selected; }
    void setSelected(bool on) { setFlag(m_selected, on); }
    bool hovered() const { return m_hovered; }
    void setHovered(bool on) { setFlag(m_hovered, on); }
    bool focused() const { return m_focused; }
    void setFocused(bool on) { setFlag(m_focused, on); }

    bool favorite() const { return m_favorite; }
    // One of the three is enough: a tile that loses the hover stays active while it is focused or
    // selected.
    bool active() const { return m_hovered || m_focused || m_selected; }
    QString heroTag() const;
    QColor borderColor() const;
    int borderWidth() const { return active() ? 3 : 1; }
    // The glow while active; transparent means the plain drop shadow.
    QColor glowColor() const;
    bool showCheckBadge() const { return m_selected; }
    // Depends on the selection and on the favourite flag, hence badgeChanged, which the
    // constructor chains to both inputsChanged and favoriteChanged.
    bool showStarBadge() const { return !m_selected && m_favorite; }
    // A selected tile is active too, so selection has to be excluded by name; a hovered,
    // unselected poster shows the overlay.
    bool showPlayOverlay() const { return active() && m_posterStyle && !m_selected; }
    // The operands are floating-point because 4 / 5 in integers would be 0; the results are 0.8
    // and 0.6.
    qreal imageShare() const { return m_posterStyle ? 4.0 / 5.0 : 3.0 / 5.0; }
    NetworkImage::Fit imageFit() const { return m_posterStyle ? NetworkImage::Fit::Cover : NetworkImage::Fit::Contain; }
    int imageCacheWidth() const { return m_posterStyle ? 300 : 150; }
    int fallbackIcon() const { return m_posterStyle ? 0xE40D : 0xE687; }
    QColor nameColor() const;
    bool nameBold() const { return active(); }
    QColor nameBackground() const;

Q_SIGNALS:
    void inputsChanged();
    void favoriteChanged();
    // Can fire although showStarBadge kept its value, for instance when only the hover changed.
    void badgeChanged();

private:
    void setFlag(bool &flag, bool on);
    // Asks the index about the current item and emits favoriteChanged only if the answer differs
    // from m_favorite.
    void refreshFavorite();

    QString m_itemId;
    // Starts true, so a tile whose QML never sets posterStyle is a poster, and setting it to true
    // at first emits nothing.
    bool m_posterStyle = true;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_focused = false;
    // The index's last answer for m_itemId, kept so that a change can be noticed; only
    // refreshFavorite writes it.
    bool m_favorite = false;
};

} // namespace kelm

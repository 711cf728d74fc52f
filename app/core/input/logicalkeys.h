#pragma once

#include <QPoint>
#include <QString>
#include <QtGlobal>

namespace kelm {

// Logical key ids, the codes stored in a key binding: a character key has its Unicode code
// (lower case for letters: W is 119), a named key 2^32 plus its number in the key table, a
// numeric-keypad key 2^33 plus its number. Negative codes are mouse buttons and wheel steps.
// The numbers are those of the key table that settings written by earlier versions use; the
// whole table lives in logicalkeys.cpp.
namespace LogicalKey {
inline constexpr qint64 namedBase = qint64(1) << 32;
inline constexpr qint64 numpadBase = qint64(1) << 33;

inline constexpr qint64 space = 32;
inline constexpr qint64 backspace = namedBase + 0x008;
inline constexpr qint64 tab = namedBase + 0x009;
inline constexpr qint64 enter = namedBase + 0x00d;
inline constexpr qint64 escape = namedBase + 0x01b;
inline constexpr qint64 del = namedBase + 0x07f;
inline constexpr qint64 arrowDown = namedBase + 0x301;
inline constexpr qint64 arrowLeft = namedBase + 0x302;
inline constexpr qint64 arrowRight = namedBase + 0x303;
inline constexpr qint64 arrowUp = namedBase + 0x304;
inline constexpr qint64 end = namedBase + 0x305;
inline constexpr qint64 home = namedBase + 0x306;
inline constexpr qint64 pageDown = namedBase + 0x307;
inline constexpr qint64 pageUp = namedBase + 0x308;
inline constexpr qint64 contextMenu = namedBase + 0x505;
inline constexpr qint64 f1 = namedBase + 0x801; // F2 to F24 follow
inline constexpr qint64 mediaPlayPause = namedBase + 0xa05;
inline constexpr qint64 browserBack = namedBase + 0xc01; // a remote's Back
inline constexpr qint64 channelDown = namedBase + 0xd0a;
inline constexpr qint64 channelUp = namedBase + 0xd0b;
inline constexpr qint64 numpadEnter = numpadBase + 0x20d;
inline constexpr qint64 numpad0 = numpadBase + 0x230; // numpad 1 to 9 follow
} // namespace LogicalKey

// Mouse pseudo-codes.
namespace MouseCode {
inline constexpr int secondaryButton = -2;
inline constexpr int middleButton = -3;
inline constexpr int wheelUp = -4;
inline constexpr int wheelDown = -5;
inline constexpr int backButton = -6;
inline constexpr int forwardButton = -7;
} // namespace MouseCode

// The logical id of a key as Qt reports it (Qt::Key, its modifiers); 0 when the key has no id
// (a modifier key alone, a dead key, an unknown key). Num Lock plays no part: keypad digits
// are the keypad keys, the keypad's arrows are the arrows, and the keypad's Enter is Enter.
qint64 logicalKeyId(int qtKey, Qt::KeyboardModifiers modifiers);

// Whether `code` is the id of a keyboard key (a bindable positive code).
bool isKeyboardKey(qint64 code);

// What the controls settings show for a code: the upper-cased character of a character key,
// the name of a named key, "Clic Droit" and the other mouse labels for negative codes,
// "Touche inconnu (code)" for an unknown key and "Souris (code)" for an unknown mouse code.
QString keyCodeLabel(qint64 code);

// The mouse code of a press whose button set is exactly the secondary, middle, back or
// forward button; 0 for any other press (the primary button included).
int mouseCodeForButtons(Qt::MouseButtons buttons);

// The mouse code of one wheel step: up (away from the user) or down; 0 for a step with no
// vertical part. The angle is what a wheel reports, the pixels what a touchpad reports.
int mouseCodeForWheel(QPoint angleDelta, QPoint pixelDelta = {});

} // namespace kelm

/*
 * Translates Qt's keys, buttons and wheel steps into the codes that bindings store, and codes into
 * labels. Keys get positive ids from four sources: the named keys, the keypad, the function keys
 * and plain characters. Mouse input gets negative codes, and 0 means that there is no code.
 * logicalKeyId goes from Qt to an id, while isKeyboardKey and keyCodeLabel start from an id that
 * may come from storage, so a new kind of key has to be added on both sides.
 */
#include "core/input/logicalkeys.h"

#include <QChar>

namespace kelm {

namespace {

// One key of the key table: the Qt key that types it, its logical id and its label. A Qt key
// of 0 names an id that no Qt key produces here but that a stored binding may hold.
struct KeyEntry {
    // Compared with the key value of a Qt event; several rows may share one id.
    int qtKey;
    // This is the number written to the settings, so changing it cuts stored bindings off from
    // their key.
    qint64 id;
    // Read as Latin-1 by keyCodeLabel, so other characters would come out wrong.
    const char *label;
};

// Places a named key in its own range above namedBase, apart from the character ids.
constexpr qint64 named(int n)
{
    return LogicalKey::namedBase + n;
}

// A separate range lets the keypad's 1 and the main row's 1 be bound to different actions.
constexpr qint64 keypad(int n)
{
    return LogicalKey::numpadBase + n;
}

// Rows are searched from the top and the first match wins. Tab and Backtab share an id, as do
// Return and Enter, so one binding answers to both keys; rows that share an id also share the
// label.
constexpr KeyEntry kNamedKeys[] = {
    {Qt::Key_Backspace, named(0x008), "Backspace"},
    {Qt::Key_Tab, named(0x009), "Tab"},
    {Qt::Key_Backtab, named(0x009), "Tab"},
    {Qt::Key_Return, named(0x00d), "Enter"},
    {Qt::Key_Enter, named(0x00d), "Enter"},
    {Qt::Key_Escape, named(0x01b), "Escape"},
    {Qt::Key_Delete, named(0x07f), "Delete"},
    {Qt::Key_CapsLock, named(0x104), "Caps Lock"},
    {Qt::Key_NumLock, named(0x10a), "Num Lock"},
    {Qt::Key_ScrollLock, named(0x10c), "Scroll Lock"},
    {Qt::Key_Down, named(0x301), "Arrow Down"},
    {Qt::Key_Left, named(0x302), "Arrow Left"},
    {Qt::Key_Right, named(0x303), "Arrow Right"},
    {Qt::Key_Up, named(0x304), "Arrow Up"},
    {Qt::Key_End, named(0x305), "End"},
    {Qt::Key_Home, named(0x306), "Home"},
    {Qt::Key_PageDown, named(0x307), "Page Down"},
    {Qt::Key_PageUp, named(0x308), "Page Up"},
    {Qt::Key_Clear, named(0x401), "Clear"},
    {Qt::Key_Copy, named(0x402), "Copy"},
    {Qt::Key_Cut, named(0x404), "Cut"},
    {Qt::Key_Insert, named(0x407), "Insert"},
    {Qt::Key_Paste, named(0x408), "Paste"},
    {Qt::Key_Redo, named(0x409), "Redo"},
    {Qt::Key_Undo, named(0x40a), "Undo"},
    {Qt::Key_Cancel, named(0x504), "Cancel"},
    {Qt::Key_Menu, named(0x505), "Context Menu"},
    {Qt::Key_Execute, named(0x506), "Execute"},
    {Qt::Key_Find, named(0x507), "Find"},
    {Qt::Key_Help, named(0x508), "Help"},
    {Qt::Key_Pause, named(0x509), "Pause"},
    {Qt::Key_Play, named(0x50a), "Play"},
    {Qt::Key_Select, named(0x50c), "Select"},
    {Qt::Key_ZoomIn, named(0x50d), "Zoom In"},
    {Qt::Key_ZoomOut, named(0x50e), "Zoom Out"},
    {Qt::Key_Print, named(0x608), "Print Screen"},
    {Qt::Key_Close, named(0xa01), "Close"},
    {Qt::Key_MediaTogglePlayPause, named(0xa05), "Media Play Pause"},
    {Qt::Key_MediaStop, named(0xa07), "Media Stop"},
    {Qt::Key_MediaNext, named(0xa08), "Media Track Next"},
    {Qt::Key_MediaPrevious, named(0xa09), "Media Track Previous"},
    {Qt::Key_Open, named(0xa0b), "Open"},
    {Qt::Key_Printer, named(0xa0c), "Print"},
    {Qt::Key_Save, named(0xa0d), "Save"},
    {Qt::Key_VolumeDown, named(0xa0f), "Audio Volume Down"},
    {Qt::Key_VolumeUp, named(0xa10), "Audio Volume Up"},
    {Qt::Key_VolumeMute, named(0xa11), "Audio Volume Mute"},
    {Qt::Key_Back, named(0xc01), "Browser Back"},
    {Qt::Key_Favorites, named(0xc02), "Browser Favorites"},
    {Qt::Key_Forward, named(0xc03), "Browser Forward"},
    {Qt::Key_HomePage, named(0xc04), "Browser Home"},
    {Qt::Key_Refresh, named(0xc05), "Browser Refresh"},
    {Qt::Key_Search, named(0xc06), "Browser Search"},
    {Qt::Key_Stop, named(0xc07), "Browser Stop"},
    {Qt::Key_ChannelDown, named(0xd0a), "Channel Down"},
    {Qt::Key_ChannelUp, named(0xd0b), "Channel Up"},
    {Qt::Key_Red, named(0xd0c), "Color F0 Red"},
    {Qt::Key_Green, named(0xd0d), "Color F1 Green"},
    {Qt::Key_Yellow, named(0xd0e), "Color F2 Yellow"},
    {Qt::Key_Blue, named(0xd0f), "Color F3 Blue"},
    {Qt::Key_Exit, named(0xd15), "Exit"},
    {Qt::Key_Guide, named(0xd22), "Guide"},
    {Qt::Key_Info, named(0xd25), "Info"},
    {Qt::Key_AudioForward, named(0xd2c), "Media Fast Forward"},
    {Qt::Key_MediaPause, named(0xd2e), "Media Pause"},
    {Qt::Key_MediaPlay, named(0xd2f), "Media Play"},
    {Qt::Key_MediaRecord, named(0xd30), "Media Record"},
    {Qt::Key_AudioRewind, named(0xd31), "Media Rewind"},
};

// Keys of the numeric keypad, as Qt reports them with the keypad modifier (Num Lock on); with
// Num Lock off the keypad sends the arrows and the other named keys above.
constexpr KeyEntry kKeypadKeys[] = {
    {0, keypad(0x20d), "Numpad Enter"}, // Qt's keypad Enter is Enter
    {Qt::Key_ParenLeft, keypad(0x228), "Numpad Paren Left"},
    {Qt::Key_ParenRight, keypad(0x229), "Numpad Paren Right"},
    {Qt::Key_Asterisk, keypad(0x22a), "Numpad Multiply"},
    {Qt::Key_Plus, keypad(0x22b), "Numpad Add"},
    {Qt::Key_Comma, keypad(0x22c), "Numpad Comma"},
    {Qt::Key_Minus, keypad(0x22d), "Numpad Subtract"},
    {Qt::Key_Period, keypad(0x22e), "Numpad Decimal"},
    {Qt::Key_Slash, keypad(0x22f), "Numpad Divide"},
    {Qt::Key_0, keypad(0x230), "Numpad 0"},
    {Qt::Key_1, keypad(0x231), "Numpad 1"},
    {Qt::Key_2, keypad(0x232), "Numpad 2"},
    {Qt::Key_3, keypad(0x233), "Numpad 3"},
    {Qt::Key_4, keypad(0x234), "Numpad 4"},
    {Qt::Key_5, keypad(0x235), "Numpad 5"},
    {Qt::Key_6, keypad(0x236), "Numpad 6"},
    {Qt::Key_7, keypad(0x237), "Numpad 7"},
    {Qt::Key_8, keypad(0x238), "Numpad 8"},
    {Qt::Key_9, keypad(0x239), "Numpad 9"},
    {Qt::Key_Equal, keypad(0x23d), "Numpad Equal"},
};

// Bounds both directions, from Qt key to id and from id to label, so F1 to F24 are accepted in
// each.
constexpr int kFunctionKeys = 24;

// A character key's id is its character, lower case for letters: printable characters of the
// basic plane that are their own lower case (control characters, surrogates and upper-case
// letters are no key ids).
bool isCharacterId(qint64 code)
{
    // The upper bound has to be tested before the cast below, which keeps only 16 bits: 0x10061
    // would otherwise pass as 0x61, the letter a.
    if (code < 0x20 || code > 0xFFFF || (code >= 0x7F && code < 0xA0))
        return false;
    const QChar c{char16_t(code)};
    // The letter a (0x61) passes, and A (0x41) fails because its lower case differs. Digits and
    // signs have no case and pass unchanged.
    return !c.isSurrogate() && c.isPrint() && c.toLower() == c;
}

// Searches by id, so it also finds the keypad row whose Qt key is 0. The result points into a
// constant table and stays valid; null means that neither table has the id.
const KeyEntry *entryForId(qint64 code)
{
    for (const KeyEntry &k : kNamedKeys)
        if (k.id == code)
            return &k;
    for (const KeyEntry &k : kKeypadKeys)
        if (k.id == code)
            return &k;
    return nullptr;
}

bool isFunctionKeyId(qint64 code)
{
    // Relies on function key ids being consecutive: the last one accepted is f1 + 23.
    return code >= LogicalKey::f1 && code < LogicalKey::f1 + kFunctionKeys;
}

} // namespace

qint64 logicalKeyId(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Qt reports the keypad's 5 as Key_5, just like the main row's, and only the modifier tells
    // them apart, so this table must come first. Keypad keys it lacks, such as the arrows, go on
    // to the named keys. Rows with a Qt key of 0 are skipped, or an event without a known key
    // would become Numpad Enter.
    if (modifiers & Qt::KeypadModifier)
        for (const KeyEntry &k : kKeypadKeys)
            if (k.qtKey != 0 && k.qtKey == qtKey)
                return k.id;
    // Qt's values for these keys lie above 0xFFFF, so the character step further down could not
    // pick them up.
    for (const KeyEntry &k : kNamedKeys)
        if (k.qtKey == qtKey)
            return k.id;
    // Qt numbers its function keys in sequence too, so the distance carries over: Key_F3 gives f1
    // + 2.
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys)
        return LogicalKey::f1 + (qtKey - Qt::Key_F1);
    // Qt reports letters in upper case; their logical ids are the lower-case characters.
    if (qtKey >= 0x20 && qtKey <= 0xFFFF) {
        // Key_A (0x41) becomes 0x61, the form that isCharacterId accepts.
        const qint64 id = QChar(char16_t(qtKey)).toLower().unicode();
        if (isCharacterId(id))
            return id;
    }
    // KeyMapping's look-ups refuse 0, so an unknown key triggers nothing.
    return 0;
}

// Tells whether an id has a meaning here, not whether a Qt key can produce it: Numpad Enter counts
// as a key although logicalKeyId never returns it.
bool isKeyboardKey(qint64 code)
{
    if (code <= 0)
        return false;
    return isFunctionKeyId(code) || entryForId(code) || isCharacterId(code);
}

QString keyCodeLabel(qint64 code)
{
    // Negative codes end here: every case returns, and an unlisted code shows its number so that
    // the setting still has a text.
    if (code < 0) {
        switch (code) {
        case MouseCode::secondaryButton: return QStringLiteral("Clic Droit");
        case MouseCode::middleButton: return QStringLiteral("Clic Molette");
        case MouseCode::wheelUp: return QStringLiteral("Roulette Haut");
        case MouseCode::wheelDown: return QStringLiteral("Roulette Bas");
        case MouseCode::backButton: return QStringLiteral("Souris (Retour)");
        case MouseCode::forwardButton: return QStringLiteral("Souris (Avance)");
        default: return QStringLiteral("Souris (%1)").arg(code);
        }
    }
    // Counts from one, so f1 + 4 shows as F5.
    if (isFunctionKeyId(code))
        return QStringLiteral("F%1").arg(code - LogicalKey::f1 + 1);
    if (const KeyEntry *k = entryForId(code))
        return QString::fromLatin1(k->label);
    // The space bar's character is blank: it shows by its name.
    if (code == LogicalKey::space)
        return QStringLiteral("Space");
    // Ids hold the small letter but the label shows the capital, as on a keyboard: 0x61 gives "A".
    if (isCharacterId(code))
        return QString(QChar(char16_t(code))).toUpper();
    // Stored bindings may hold any integer, so an unknown id gets a text with its number instead
    // of an empty label.
    return QStringLiteral("Touche inconnu (%1)").arg(code);
}

// Compares the whole set, so right and middle held together give 0. The left button has no code
// either and cannot be bound.
int mouseCodeForButtons(Qt::MouseButtons buttons)
{
    if (buttons == Qt::RightButton)
        return MouseCode::secondaryButton;
    if (buttons == Qt::MiddleButton)
        return MouseCode::middleButton;
    if (buttons == Qt::BackButton)
        return MouseCode::backButton;
    if (buttons == Qt::ForwardButton)
        return MouseCode::forwardButton;
    return 0;
}

// Looks only at the direction, so an angle of 120 and one of 15 both give wheelUp. The pixel
// distance counts only when the vertical angle is 0.
int mouseCodeForWheel(QPoint angleDelta, QPoint pixelDelta)
{
    // Qt counts a step away from the user as positive.
    const int dy = angleDelta.y() != 0 ? angleDelta.y() : pixelDelta.y();
    if (dy > 0)
        return MouseCode::wheelUp;
    if (dy < 0)
        return MouseCode::wheelDown;
    // Reached when neither delta moves vertically, so a sideways scroll has no code.
    return 0;
}

} // namespace kelm

#include "core/input/logicalkeys.h"

#include <QChar>

namespace kelm {

namespace {

struct NamedKey {
    int qtKey;
    qint64 id;
    const char *label;
};

constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Backspace, LogicalKey::backspace, "Backspace"},
    {Qt::Key_Tab, LogicalKey::tab, "Tab"},
    {Qt::Key_Return, LogicalKey::enter, "Enter"},
    {Qt::Key_Enter, LogicalKey::enter, "Enter"},
    {Qt::Key_Escape, LogicalKey::escape, "Escape"},
    {Qt::Key_Delete, LogicalKey::del, "Delete"},
    {Qt::Key_Down, LogicalKey::arrowDown, "Arrow Down"},
    {Qt::Key_Left, LogicalKey::arrowLeft, "Arrow Left"},
    {Qt::Key_Right, LogicalKey::arrowRight, "Arrow Right"},
    {Qt::Key_Up, LogicalKey::arrowUp, "Arrow Up"},
    {Qt::Key_End, LogicalKey::end, "End"},
    {Qt::Key_Home, LogicalKey::home, "Home"},
    {Qt::Key_PageDown, LogicalKey::pageDown, "Page Down"},
    {Qt::Key_PageUp, LogicalKey::pageUp, "Page Up"},
    {Qt::Key_Menu, LogicalKey::contextMenu, "Context Menu"},
    {Qt::Key_ChannelDown, LogicalKey::channelDown, "Channel Down"},
    {Qt::Key_ChannelUp, LogicalKey::channelUp, "Channel Up"},
};

constexpr int kFunctionKeys = 12;

bool isCharacterCode(qint64 code)
{
    // Printable characters of the basic plane, control characters and surrogates excluded.
    if (code < 0x20 || code > 0xFFFF || (code >= 0x7F && code < 0xA0))
        return false;
    return !QChar(char16_t(code)).isSurrogate();
}

} // namespace

qint64 logicalKeyId(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & Qt::KeypadModifier) && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return LogicalKey::numpad0 + (qtKey - Qt::Key_0);
    for (const NamedKey &k : kNamedKeys)
        if (k.qtKey == qtKey)
            return k.id;
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys)
        return LogicalKey::f1 + (qtKey - Qt::Key_F1);
    // Qt reports letters in upper case; their logical ids are the lower-case characters.
    if (isCharacterCode(qtKey))
        return QChar(char16_t(qtKey)).toLower().unicode();
    return 0;
}

bool isKeyboardKey(qint64 code)
{
    if (code <= 0)
        return false;
    if (code >= LogicalKey::numpad0 && code <= LogicalKey::numpad0 + 9)
        return true;
    if (code >= LogicalKey::f1 && code < LogicalKey::f1 + kFunctionKeys)
        return true;
    for (const NamedKey &k : kNamedKeys)
        if (k.id == code)
            return true;
    return isCharacterCode(code);
}

QString keyCodeLabel(qint64 code)
{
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
    if (code >= LogicalKey::numpad0 && code <= LogicalKey::numpad0 + 9)
        return QStringLiteral("Numpad %1").arg(code - LogicalKey::numpad0);
    if (code >= LogicalKey::f1 && code < LogicalKey::f1 + kFunctionKeys)
        return QStringLiteral("F%1").arg(code - LogicalKey::f1 + 1);
    for (const NamedKey &k : kNamedKeys)
        if (k.id == code)
            return QString::fromLatin1(k.label);
    if (code == LogicalKey::space)
        return QStringLiteral("Space");
    if (isCharacterCode(code))
        return QString(QChar(char16_t(code))).toUpper();
    return QStringLiteral("Touche inconnu (%1)").arg(code);
}

} // namespace kelm

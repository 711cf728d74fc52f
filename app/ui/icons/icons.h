#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kelm {

// The icon font as QML sees it:
//   Text { font.family: Icons.family; text: Icons.glyph(0xE16A) }
// or a named constant such as Icons.close. Unknown icons give an empty text. The font
// itself is registered by the start-up (registerAppFonts).
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(bool fontLoaded READ fontLoaded CONSTANT)
    // The icons of the shared components, by their toolkit code points.
    Q_PROPERTY(QString close READ close CONSTANT)             // 0xE16A
    Q_PROPERTY(QString movie READ movie CONSTANT)             // 0xE40D
    Q_PROPERTY(QString tv READ tv CONSTANT)                   // 0xE687
    Q_PROPERTY(QString brokenImage READ brokenImage CONSTANT) // 0xE110
    Q_PROPERTY(QString checkCircle READ checkCircle CONSTANT) // 0xE159
    Q_PROPERTY(QString star READ star CONSTANT)               // 0xE5F9
    Q_PROPERTY(QString playCircle READ playCircle CONSTANT)   // 0xE4CD
    Q_PROPERTY(QString playRounded READ playRounded CONSTANT) // 0xF00A0

public:
    explicit Icons(QObject *parent = nullptr);
    static Icons *create(QQmlEngine *, QJSEngine *);

    static QString fontFamily();

    static QString glyphFor(char32_t toolkitCodePoint);
    static QString glyphForName(const QString &name);

    Q_INVOKABLE QString glyph(int toolkitCodePoint) const { return glyphFor(char32_t(toolkitCodePoint)); }
    Q_INVOKABLE QString named(const QString &name) const { return glyphForName(name); }

    QString family() const { return fontFamily(); }
    // Whether the font database knows the family.
    bool fontLoaded() const;
    QString close() const { return glyphFor(0xE16A); }
    QString movie() const { return glyphFor(0xE40D); }
    QString tv() const { return glyphFor(0xE687); }
    QString brokenImage() const { return glyphFor(0xE110); }
    QString checkCircle() const { return glyphFor(0xE159); }
    QString star() const { return glyphFor(0xE5F9); }
    QString playCircle() const { return glyphFor(0xE4CD); }
    QString playRounded() const { return glyphFor(0xF00A0); }
};

} // namespace kelm

import QtQuick

// A glyph of the Material Icons font, given by the font's own code point.
Text {
    property int code: 0
    property real size: 24
    text: String.fromCodePoint(code)
    font.family: "Material Icons"
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}

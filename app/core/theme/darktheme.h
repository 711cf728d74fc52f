#pragma once

#include <QColor>
#include <QString>

namespace kelm {

// The app's one theme: dark, with the accent colour as primary.
struct DarkTheme {
    QColor primary;         // the accent
    QColor secondary;       // the accent
    QColor onPrimary;       // text on the accent: black
    QColor surface;
    QColor onSurface;
    QColor error;
    QColor onError;
    QColor background;      // pages
    QColor appBar;
    QColor appBarText;
    QColor icon;
    QColor buttonBackground;
    QColor buttonText;
    QColor sliderActive;
    QColor sliderInactive;
    QColor sliderThumb;
    QColor sliderHalo;
    QColor progress;
    QColor scrollbarThumb;
    int scrollbarThickness = 6;
    int scrollbarRadius = 10;
    QString fontFamily;
};

DarkTheme buildDarkTheme(const QColor &accent);

} // namespace kelm

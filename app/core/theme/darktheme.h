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
    QString iconFontFamily;

    // The fixed palette of the screens, the same whatever the accent.
    // Surfaces, darkest first (background is black, surface #1E1E1E).
    QColor panel;          // preview panels
    QColor surfaceDim;     // tile frames
    QColor card;           // cards, dialogs, tile captions at rest
    QColor imageWell;      // behind a tile's missing image
    QColor surfaceHigh;    // account mode tiles at rest
    QColor field;          // text fields, picker buttons
    QColor cardRaised;     // tile captions while active, secondary buttons
    QColor outline;        // dialog borders
    QColor disabled;       // disabled buttons
    QColor outlineStrong;  // field and mode-tile borders
    QColor chip;           // small dark labels
    // Texts on dark surfaces, faintest first.
    QColor textFaint;
    QColor textMuted;
    QColor textSecondary;
    QColor textLabel;
    QColor textSoft;
    QColor textDim;        // white at 70 %: tile captions at rest
    QColor hairline;       // white at 12 %: tile borders at rest
    // Roles that plain colour words used to name in the screens.
    QColor text;           // text and icons on dark surfaces
    QColor focusRing;      // the ring around the control that has the keys
    QColor video;          // around and behind a picture, whatever the theme
    QColor clear;          // no fill at all

    // Colours that carry a meaning (not the accent).
    QColor blue;           // servers, choices of the account screens
    QColor purple;         // M3U accounts
    QColor orange;         // local folders
    QColor red;            // errors
    QColor redDark;        // quit, error bars
    QColor redDeep;        // a delete button under the pointer
    QColor redLight;       // a delete icon at rest
    QColor amber;          // favourites, selected posters
    QColor blueAccent;     // selected tiles, the loading square
    QColor redBanner; // a notice that stays: a box that could not be opened
    QColor snackbar; // plain message bars
    QColor green; // success message bars
    QColor orangeLight; // folders in the file picker
    QColor blueLight; // files in the file picker, light text on blue panels
    QColor introGold; // the intro: the logo gold
    QColor introGoldPale; // the intro: highlights of the gold
    QColor introGoldDark; // the intro: shadows of the gold
    QColor introGoldBright; // the intro: the bright gold
    QColor introSilver; // the intro: the "P R O" line
    QColor introBlue; // the intro: the light ring
    QColor introGrey; // the intro: the tagline
    QColor blueBright; // update panels and their buttons
    QColor blueDeep; // the update banner
    QColor blueMist; // a light button under the pointer
    QColor success; // success marks and finished progress
    QColor successDark; // buttons of a finished step
    QColor redSoft; // a mandatory update banner border
    QColor redStrong; // mandatory update marks
    // Home sidebar: the colours of its sections.
    QColor sectionGreen;  // local media
    QColor sectionPurple; // films
    QColor sectionOrange; // series
    // Dialogs of the schedules screen.
    QColor dialogNavy;
    QColor redAccentLight;
    // The pop-out window: the default accent, whatever the user chose (it reads no setting).
    QColor popoutAccent;
};

DarkTheme buildDarkTheme(const QColor &accent);

} // namespace kelm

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

    // Colours that carry a meaning (not the accent), named by what they mark.
    QColor info;            // neutral information: choices, running downloads, the guide's day marks
    QColor infoText;        // light text on information panels, files in the file picker
    QColor infoStrong;      // update panels and their buttons
    QColor infoBanner;      // the update banner
    QColor infoHover;       // a light button under the pointer
    QColor selection;       // selected tiles and rows, the loading square, main actions of a page
    QColor positive;        // success message bars, what is heard or chosen
    QColor success;         // success marks and finished progress
    QColor successStrong;   // buttons of a finished step
    QColor caution;         // something to notice: missed, in progress, popped out, software decoding
    QColor notice;          // warning message bars
    QColor favourite;       // favourites, chosen posters, the guide's focused programme
    QColor negative;        // errors, deletions, locks, recording
    QColor negativeStrong;  // quit, error bars
    QColor negativePressed; // a delete button under the pointer
    QColor negativeMuted;   // a delete icon at rest
    QColor negativeBright;  // a delete action on a dark dialog
    QColor negativeBanner;  // a notice that stays: a box that could not be opened
    QColor negativeOutline; // a mandatory update banner border
    QColor negativeMark;    // mandatory update marks
    QColor snackbar;        // plain message bars
    QColor folder;          // folders in the file picker
    // Kinds of account and of content.
    QColor serverAccount;   // Xtream servers
    QColor playlistAccount; // M3U playlists
    QColor localAccount;    // local folders
    QColor filmsRow;        // the home's recent films
    QColor seriesRow;       // the home's recent series
    QColor sectionLocal;    // sidebar: local media
    QColor sectionFilms;    // sidebar: films
    QColor sectionSeries;   // sidebar: series
    // The intro.
    QColor introLogo;          // the logo's gold
    QColor introLogoHighlight; // highlights of the gold
    QColor introLogoShadow;    // shadows of the gold
    QColor introLogoBright;    // the bright gold
    QColor introSubtitle;      // the "P R O" line
    QColor introRing;          // the light ring
    QColor introTagline;       // the tagline
    // Dialogs of the schedules screen.
    QColor dialog;
    // The pop-out window: the default accent, whatever the user chose (it reads no setting).
    QColor popoutAccent;
};

DarkTheme buildDarkTheme(const QColor &accent);

} // namespace kelm

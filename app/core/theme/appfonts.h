#pragma once

#include <QString>
#include <QStringList>

namespace kelm {

// The fonts compiled into the module (Inter and the Material icon font) as the font
// database knows them once registered.
struct AppFonts {
    QString textFamily;  // "Inter"; empty when no Inter face could be registered
    QString iconFamily;  // "Material Icons"; empty when the icon font could not be registered
    QStringList files;   // the resource files registered
};

// Registers the bundled fonts with the application's font database. The start-up calls it
// once the QGuiApplication exists, before any screen; later calls only return the first
// result.
AppFonts registerAppFonts();

// Where the bundled fonts and their licence texts live in the resources.
inline constexpr char appFontsResourceFolder[] = ":/kelm/fonts";

} // namespace kelm

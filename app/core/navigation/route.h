#pragma once

#include "core/records/contentitem.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <variant>

namespace kelm {

// The screens a route can name. The composition alone knows which QML type shows each.
enum class RouteId {
    Intro, ChooseAccount, Home, Player, Settings, SpeedTest, Downloads, Schedules, Zapping, MultiView, Guide, Catchup,
    Search, FilmDetails, SeriesDetail, GroupOrganizer
};

// The settings screen's tabs, in the tab bar's order.
namespace SettingsTabs {
Q_NAMESPACE
QML_NAMED_ELEMENT(SettingsTab)
enum class Tab { General, Player, Controls, Accounts, Data, Security, Update };
Q_ENUM_NS(Tab)
} // namespace SettingsTabs
using SettingsTab = SettingsTabs::Tab;
inline constexpr int SettingsTabCount = int(SettingsTab::Update) + 1;

// What the player screen plays: `items` from `index`.
struct PlayerArguments {
    ContentList items;
    int index = 0;
    bool operator==(const PlayerArguments &) const = default;
};

// The film details dialog of `items[index]`; playing from it plays `items` from `index`.
struct DetailsArguments {
    ContentList items;
    int index = 0;
    bool operator==(const DetailsArguments &) const = default;
};

// The page of one series.
struct SeriesArguments {
    ContentItemPtr series;
    bool operator==(const SeriesArguments &) const = default;
};

struct SettingsArguments {
    SettingsTab tab = SettingsTab::General;
    bool operator==(const SettingsArguments &) const = default;
};

// The channels zapping surfs, from the first (never empty).
struct ZappingArguments {
    ContentList channels;
    bool operator==(const ZappingArguments &) const = default;
};

// The guide: the channel previewed first (none: the guide's first channel on air). Opened by the
// player as its channel picker, it finishes with the previewed item, and a replay launched from
// it takes the player's place; opened from elsewhere, both open a player on top of it.
struct GuideArguments {
    ContentItemPtr preview;
    bool picksForPlayer = false;
    bool operator==(const GuideArguments &) const = default;
};

// The catch-up archive of one channel.
struct CatchupArguments {
    ContentItemPtr channel;
    bool operator==(const CatchupArguments &) const = default;
};

// A screen to show and what it is shown with. Built by the functions of Routes only.
struct Route {
    RouteId id = RouteId::Home;
    std::variant<std::monostate, PlayerArguments, SettingsArguments, ZappingArguments, GuideArguments, CatchupArguments,
                 DetailsArguments, SeriesArguments>
        arguments;
    int fadeInMs = 0; // > 0: the new screen fades in over this long instead of the usual transition

    bool operator==(const Route &) const = default;

    // The same route, its screen fading in over `ms`.
    Route fadingIn(int ms) const
    {
        Route faded = *this;
        faded.fadeInMs = ms;
        return faded;
    }
};

// Every screen, listed once.
namespace Routes {
Route intro();
Route chooseAccount();
Route home();
Route player(ContentList items, int index);
Route settings(SettingsTab tab = SettingsTab::General);
Route speedTest();
Route downloads();
Route schedules();
Route zapping(ContentList channels);
Route multiView();
// The guide from a tools entry.
Route guide();
// The guide as the player's channel picker, previewing the player's item first.
Route guidePicker(ContentItemPtr current);
Route catchup(ContentItemPtr channel);
Route search();
// A film or series of `items` before it plays (a film) or opens its page (a series).
Route filmDetails(ContentList items, int index);
Route seriesDetail(ContentItemPtr series);
Route groupOrganizer();
} // namespace Routes

// "Home", "Settings", ... for logs and tests.
QString routeName(RouteId id);

} // namespace kelm

Q_DECLARE_METATYPE(kelm::Route)

/*
 * Builds the Route values and gives their ids a readable name. Each builder pairs an id with the
 * variant alternative for that screen; nothing in the Route type ties the two together, so the
 * match is kept here. Lists and items are taken by value and moved into the route, which then
 * carries them on its own.
 */
#include "core/navigation/route.h"

namespace kelm {

namespace Routes {

Route intro()
{
    return {RouteId::Intro, {}};
}

Route chooseAccount()
{
    return {RouteId::ChooseAccount, {}};
}

Route home()
{
    return {RouteId::Home, {}};
}

Route player(ContentList items, int index)
{
    // `index` is not compared with the size of `items`: the route carries both as given.
    return {RouteId::Player, PlayerArguments{std::move(items), index}};
}

Route settings(SettingsTab tab)
{
    return {RouteId::Settings, SettingsArguments{tab}};
}

Route speedTest()
{
    return {RouteId::SpeedTest, {}};
}

Route downloads()
{
    return {RouteId::Downloads, {}};
}

Route schedules()
{
    return {RouteId::Schedules, {}};
}

Route zapping(ContentList channels)
{
    return {RouteId::Zapping, ZappingArguments{std::move(channels)}};
}

Route multiView()
{
    return {RouteId::MultiView, {}};
}

Route guide()
{
    // Spelled out although every field is at its default: a bare `{}` would leave std::monostate
    // in the variant, and reading GuideArguments from it would fail.
    return {RouteId::Guide, GuideArguments{}};
}

Route guidePicker(ContentItemPtr current)
{
    // Same id as guide(), so only `picksForPlayer` tells the two openings apart.
    return {RouteId::Guide, GuideArguments{std::move(current), true}};
}

Route catchup(ContentItemPtr channel)
{
    return {RouteId::Catchup, CatchupArguments{std::move(channel)}};
}

Route search()
{
    return {RouteId::Search, {}};
}

Route filmDetails(ContentList items, int index)
{
    return {RouteId::FilmDetails, DetailsArguments{std::move(items), index}};
}

Route seriesDetail(ContentItemPtr series)
{
    return {RouteId::SeriesDetail, SeriesArguments{std::move(series)}};
}

Route groupOrganizer()
{
    return {RouteId::GroupOrganizer, {}};
}

} // namespace Routes

QString routeName(RouteId id)
{
    // Without a default label, compilers can warn when a new RouteId has no name here.
    switch (id) {
    case RouteId::Intro: return QStringLiteral("Intro");
    case RouteId::ChooseAccount: return QStringLiteral("ChooseAccount");
    case RouteId::Home: return QStringLiteral("Home");
    case RouteId::Player: return QStringLiteral("Player");
    case RouteId::Settings: return QStringLiteral("Settings");
    case RouteId::SpeedTest: return QStringLiteral("SpeedTest");
    case RouteId::Downloads: return QStringLiteral("Downloads");
    case RouteId::Schedules: return QStringLiteral("Schedules");
    case RouteId::Zapping: return QStringLiteral("Zapping");
    case RouteId::MultiView: return QStringLiteral("MultiView");
    case RouteId::Guide: return QStringLiteral("Guide");
    case RouteId::Catchup: return QStringLiteral("Catchup");
    case RouteId::Search: return QStringLiteral("Search");
    case RouteId::FilmDetails: return QStringLiteral("FilmDetails");
    case RouteId::SeriesDetail: return QStringLiteral("SeriesDetail");
    case RouteId::GroupOrganizer: return QStringLiteral("GroupOrganizer");
    }
    // Reached only by a number outside the enum: RouteId(16), one past GroupOrganizer, gives
    // "Route16".
    return QStringLiteral("Route%1").arg(int(id));
}

} // namespace kelm

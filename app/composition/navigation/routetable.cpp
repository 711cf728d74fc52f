/*
 * Turns a route into what the view needs to open it: a QML module, a type and the initial
 * properties. The route's id picks the case, and get_if reads the arguments, giving null when the
 * route carries another kind. Settings and the guide then fall back to defaults, while screens
 * that need content return an error, so they are not opened with nothing to show. The file's
 * address is derived from module and type alone; whether that file exists is left to the caller.
 */
#include "composition/navigation/routetable.h"

#include "composition/logging.h"
#include "features/player/playercontroller.h"

namespace kelm {

namespace {

RouteScreen playerScreen(const PlayerArguments &arguments)
{
    ContentList items = arguments.items;
    // Null entries go first, so screenOf() counts only real ones and a list of nothing but nulls
    // is refused as empty.
    std::erase(items, nullptr);
    return {QStringLiteral("Kelm.Player"), QStringLiteral("PlayerScreen"),
            {{QStringLiteral("playlist"), QVariant::fromValue(std::move(items))},
             {QStringLiteral("startIndex"), arguments.index}}};
}

} // namespace

QUrl RouteScreen::url() const
{
    // Dots in the module become folders: Kelm.Player with PlayerScreen gives
    // qrc:/qt/qml/Kelm/Player/PlayerScreen.qml. The copy is needed because replace() changes the
    // string it is called on.
    return QUrl(QStringLiteral("qrc:/qt/qml/") + QString(module).replace(QLatin1Char('.'), QLatin1Char('/'))
                + QLatin1Char('/') + type + QStringLiteral(".qml"));
}

// The error text can end up in front of the user: the navigator puts it in the message bar when it
// cannot open the route.
Result<RouteScreen> screenOf(const Route &route)
{
    switch (route.id) {
    case RouteId::Intro:
        return RouteScreen{QStringLiteral("Kelm.Intro"), QStringLiteral("IntroScreen"), {}};
    case RouteId::ChooseAccount:
        return RouteScreen{QStringLiteral("Kelm.Accounts"), QStringLiteral("ChooseAccountScreen"), {}};
    case RouteId::Home:
        // The update feature's banner shows above the home screen's header.
        return RouteScreen{QStringLiteral("Kelm.Home"), QStringLiteral("HomeScreen"),
                           {{QStringLiteral("banner"), QUrl(QStringLiteral("qrc:/qt/qml/Kelm/App/HomeBanner.qml"))}}};
    case RouteId::Player: {
        const auto *arguments = std::get_if<PlayerArguments>(&route.arguments);
        RouteScreen screen = playerScreen(arguments ? *arguments : PlayerArguments{});
        // Read back from the property, since playerScreen() filtered its own copy of the list and
        // the route's list may still hold nulls.
        const int count = int(screen.properties.value(QStringLiteral("playlist")).value<ContentList>().size());
        const int index = arguments ? arguments->index : -1;
        // Valid positions run from 0 to count - 1: with 3 entries left, 2 passes and 3 is refused.
        // A route without player arguments has index -1 and is refused as well.
        if (count == 0 || index < 0 || index >= count) {
            qCWarning(lcApp).noquote() << QStringLiteral("⚠️ Lecteur: rien à lire (%1 éléments, index %2)")
                                              .arg(count)
                                              .arg(index);
            return makeError(QStringLiteral("nothing to play"));
        }
        return screen;
    }
    case RouteId::Settings: {
        const auto *arguments = std::get_if<SettingsArguments>(&route.arguments);
        // A route without settings arguments opens on the general tab; the tab is handed over as a
        // plain number.
        const SettingsTab tab = arguments ? arguments->tab : SettingsTab::General;
        return RouteScreen{QStringLiteral("Kelm.Settings"), QStringLiteral("SettingsScreen"),
                           {{QStringLiteral("initialTab"), int(tab)}}};
    }
    case RouteId::SpeedTest:
        return RouteScreen{QStringLiteral("Kelm.SpeedTest"), QStringLiteral("SpeedTestScreen"), {}};
    case RouteId::Downloads:
        return RouteScreen{QStringLiteral("Kelm.Downloads"), QStringLiteral("DownloadsScreen"), {}};
    case RouteId::Schedules:
        return RouteScreen{QStringLiteral("Kelm.Schedules"), QStringLiteral("SchedulesScreen"), {}};
    case RouteId::Zapping: {
        const auto *arguments = std::get_if<ZappingArguments>(&route.arguments);
        ContentList channels = arguments ? arguments->channels : ContentList{};
        std::erase(channels, nullptr);
        // Tested after the nulls are gone, so a list holding only nulls is refused too.
        if (channels.empty()) {
            qCWarning(lcApp) << "⚠️ Zapping: aucune chaîne";
            return makeError(QStringLiteral("no channel to surf"));
        }
        return RouteScreen{QStringLiteral("Kelm.Zapping"), QStringLiteral("ZappingScreen"),
                           {{QStringLiteral("channels"), QVariant::fromValue(std::move(channels))}}};
    }
    case RouteId::MultiView:
        return RouteScreen{QStringLiteral("Kelm.MultiView"), QStringLiteral("MultiViewScreen"), {}};
    case RouteId::Guide: {
        const auto *arguments = std::get_if<GuideArguments>(&route.arguments);
        // The screen takes its item the way the player takes its list: none or one.
        ContentList preview;
        if (arguments && arguments->preview)
            preview.push_back(arguments->preview);
        // Without guide arguments the screen still opens, with an empty preview list and
        // picksForPlayer false.
        return RouteScreen{QStringLiteral("Kelm.Guide"), QStringLiteral("GuideScreen"),
                           {{QStringLiteral("preview"), QVariant::fromValue(std::move(preview))},
                            {QStringLiteral("picksForPlayer"), arguments && arguments->picksForPlayer}}};
    }
    case RouteId::Catchup: {
        const auto *arguments = std::get_if<CatchupArguments>(&route.arguments);
        if (!arguments || !arguments->channel)
            return makeError(QStringLiteral("no channel for the catch-up screen"));
        // The list always holds exactly one channel, which the test above has shown not to be
        // null.
        return RouteScreen{QStringLiteral("Kelm.Guide"), QStringLiteral("CatchupScreen"),
                           {{QStringLiteral("channel"), QVariant::fromValue(ContentList{arguments->channel})}}};
    }
    case RouteId::Search:
        return RouteScreen{QStringLiteral("Kelm.Search"), QStringLiteral("SearchScreen"), {}};
    case RouteId::FilmDetails: {
        const auto *arguments = std::get_if<DetailsArguments>(&route.arguments);
        // The order matters: the range is tested before the element is read. With 2 items, index 2
        // stops at the size test and the list is not accessed past its end.
        if (!arguments || arguments->index < 0 || arguments->index >= int(arguments->items.size())
            || !arguments->items[size_t(arguments->index)]) {
            qCWarning(lcApp) << "⚠️ Fiche: aucun élément à montrer";
            return makeError(QStringLiteral("nothing to show"));
        }
        // The list goes on unfiltered, because startIndex counts positions in it. Only the entry
        // at that index was checked, so others may be null.
        return RouteScreen{QStringLiteral("Kelm.Details"), QStringLiteral("FilmDetailsScreen"),
                           {{QStringLiteral("playlist"), QVariant::fromValue(arguments->items)},
                            {QStringLiteral("startIndex"), arguments->index}}};
    }
    case RouteId::SeriesDetail: {
        const auto *arguments = std::get_if<SeriesArguments>(&route.arguments);
        if (!arguments || !arguments->series) {
            qCWarning(lcApp) << "⚠️ Série: aucune série à montrer";
            return makeError(QStringLiteral("nothing to show"));
        }
        // Unlike the guide's preview and the catch-up channel, the series is passed as it is, not
        // wrapped in a list.
        return RouteScreen{QStringLiteral("Kelm.Details"), QStringLiteral("SeriesDetailScreen"),
                           {{QStringLiteral("series"), QVariant::fromValue(arguments->series)}}};
    }
    case RouteId::GroupOrganizer:
        return RouteScreen{QStringLiteral("Kelm.Organiser"), QStringLiteral("GroupOrganizerScreen"), {}};
    }
    // Each case above returns, so this is reached only by an id that matches none of them, such as
    // a number cast to RouteId. A new id without a case ends here too.
    return makeError(QStringLiteral("unknown screen %1").arg(int(route.id)));
}

} // namespace kelm

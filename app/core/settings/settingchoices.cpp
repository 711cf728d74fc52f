/*
 * Holds the entries behind the settings drop-downs and converts between a stored value, its
 * position and the list QML shows. Each list is built at its first use and then shared by
 * reference, so positions stay stable while the program runs. choiceIndex goes from stored value
 * to position and choiceValueAt goes back. Both must be given the same list.
 */
#include "core/settings/settingchoices.h"

#include "core/text/uitexts.h"

#include <QVariantMap>

#include <cmath>

namespace kelm {

namespace {

// Labels are decoded as UTF-8. A literal given as a value becomes a QString inside its QVariant
// and a number stays an int, a difference choiceIndex relies on.
std::vector<SettingChoice> choices(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    std::vector<SettingChoice> out;
    for (const auto &[label, value] : entries)
        out.push_back({QString::fromUtf8(label), value});
    return out;
}

} // namespace

const std::vector<SettingChoice> &languageChoices()
{
    // The languages the UI texts have, each under its own name.
    static const std::vector<SettingChoice> c = [] {
        std::vector<SettingChoice> out;
        for (const QString &code : uiTextLanguages())
            out.push_back({uiLanguageLabel(code), code});
        return out;
    }();
    return c;
}

const std::vector<SettingChoice> &sidebarAutohideChoices()
{
    // "3 sec" has to stay at index 3, the position sidebarAutohideIndex falls back to.
    static const auto c = choices({{"Instant", 0},
                                   {"1 sec", 1},
                                   {"2 sec", 2},
                                   {"3 sec", 3},
                                   {"5 sec", 5},
                                   {"10 sec", 10},
                                   {"Never", -1}});
    return c;
}

const std::vector<SettingChoice> &recordingFormatChoices()
{
    static const auto c = choices({{"MP4", "MP4"}, {"MKV", "MKV"}, {"TS", "TS"}, {"MOV", "MOV"}, {"AVI", "AVI"}});
    return c;
}

const std::vector<SettingChoice> &controlsHideChoices()
{
    // "5 sec" has to stay at index 1, the fallback PlayerSettings passes for an unlisted delay.
    static const auto c = choices({{"3 sec", 3}, {"5 sec", 5}, {"10 sec", 10}, {"1 min", 60}, {"Never", 999999}});
    return c;
}

const std::vector<SettingChoice> &replayFormatChoices()
{
    static const auto c = choices({{"MPEG-TS (Standard)", "ts"}, {"HLS (M3U8)", "m3u8"}});
    return c;
}

const std::vector<SettingChoice> &interpolationChoices()
{
    static const auto c =
        choices({{"OFF", "off"}, {"BASIC", "basic"}, {"ULTRA SMOOTH", "smooth"}, {"MAX (GPU)", "max"}});
    return c;
}

const std::vector<SettingChoice> &bufferModeChoices()
{
    static const auto c = choices({{"Small", "small"}, {"Normal", "normal"}, {"Large", "large"}});
    return c;
}

QVariantList choicesForQml(const std::vector<SettingChoice> &choices)
{
    QVariantList out;
    for (const SettingChoice &c : choices)
        out << QVariantMap{{QStringLiteral("label"), c.label}, {QStringLiteral("value"), c.value}};
    return out;
}

QVariant choiceValueAt(const std::vector<SettingChoice> &choices, int index)
{
    // The size is cast to int so that the comparison is signed. The invalid QVariant is what
    // callers test to store nothing.
    if (index < 0 || index >= int(choices.size()))
        return {};
    return choices[std::size_t(index)].value;
}

int choiceIndex(const std::vector<SettingChoice> &list, const QVariant &stored, int fallback)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        const QVariant &v = list[i].value;
        // The entry's type picks the comparison. A text entry matches only a stored text; a number
        // entry refuses texts, so "5" does not match 5, and compares the rest as 64-bit integers,
        // so a stored qint64 10 finds the int entry 10.
        const bool same = v.typeId() == QMetaType::QString ? stored.typeId() == QMetaType::QString && stored == v
                                                            : stored.canConvert<qint64>()
                                                                  && stored.typeId() != QMetaType::QString
                                                                  && stored.toLongLong() == v.toLongLong();
        if (same)
            return int(i);
    }
    return fallback;
}

int sidebarAutohideIndex(qint64 stored)
{
    // A stored 5 gives index 4, while 4 matches no entry and gives 3.
    return choiceIndex(sidebarAutohideChoices(), QVariant(stored), 3);
}

QString opacityPercentText(double value)
{
    // The small addition offsets binary rounding: 0.29 * 100 comes out just under 29 and would
    // otherwise show as "28%". A real fraction is still cut, so 0.956 shows "95%".
    return QString::number(qint64(std::floor(value * 100 + 1e-9))) + QLatin1Char('%');
}

} // namespace kelm

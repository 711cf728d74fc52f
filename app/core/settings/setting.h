#pragma once

// A settings key as its readers and writers know it: name, kind (the C++ type), default, and
// how a stored value of another kind is taken.

#include "core/box/boxvalue.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kelm {

enum class SettingRead {
    // A stored value of another kind is an error the reader sees.
    Strict,
    // A stored value of another kind counts as absent: the reader gets the default.
    Lenient,
};

// The kinds a setting can have, and how each one is told apart in the box. T is one of
// QString, qint64, double, bool, QStringList, BoxValue::List, BoxValue::Map, BoxValue (any
// value), or std::optional of one of them for a key whose default is none.
template <typename T>
struct SettingKind;

template <>
struct SettingKind<QString> {
    static constexpr const char *name = "texte";
    static bool matches(const BoxValue &v, SettingRead) { return v.isText(); }
    static QString from(const BoxValue &v) { return v.toText(); }
    static BoxValue to(QString v) { return BoxValue(std::move(v)); }
};

template <>
struct SettingKind<qint64> {
    static constexpr const char *name = "entier";
    static bool matches(const BoxValue &v, SettingRead) { return v.isInt(); }
    static qint64 from(const BoxValue &v) { return v.toInt(); }
    static BoxValue to(qint64 v) { return BoxValue(v); }
};

template <>
struct SettingKind<double> {
    static constexpr const char *name = "réel";
    // A lenient reader takes a whole number for a real one; a strict one wants a real.
    static bool matches(const BoxValue &v, SettingRead mode)
    {
        return v.isDouble() || (mode == SettingRead::Lenient && v.isInt());
    }
    static double from(const BoxValue &v) { return v.toDouble(); }
    static BoxValue to(double v) { return BoxValue(v); }
};

template <>
struct SettingKind<bool> {
    static constexpr const char *name = "booléen";
    static bool matches(const BoxValue &v, SettingRead) { return v.isBool(); }
    static bool from(const BoxValue &v) { return v.toBool(); }
    static BoxValue to(bool v) { return BoxValue(v); }
};

template <>
struct SettingKind<QStringList> {
    static constexpr const char *name = "liste de textes";
    // Written as a text list; a list of values that are all texts (a restored backup) too.
    static bool matches(const BoxValue &v, SettingRead)
    {
        if (v.as<QStringList>())
            return true;
        const BoxValue::List *list = v.as<BoxValue::List>();
        if (!list)
            return false;
        for (const BoxValue &e : *list)
            if (!e.isText())
                return false;
        return true;
    }
    static QStringList from(const BoxValue &v) { return v.toTextList(); }
    static BoxValue to(QStringList v) { return BoxValue(std::move(v)); }
};

template <>
struct SettingKind<BoxValue::List> {
    static constexpr const char *name = "liste";
    static bool matches(const BoxValue &v, SettingRead) { return v.isList(); }
    static BoxValue::List from(const BoxValue &v) { return *v.as<BoxValue::List>(); }
    static BoxValue to(BoxValue::List v) { return BoxValue(std::move(v)); }
};

template <>
struct SettingKind<BoxValue::Map> {
    static constexpr const char *name = "table";
    static bool matches(const BoxValue &v, SettingRead) { return v.isMap(); }
    static BoxValue::Map from(const BoxValue &v) { return *v.as<BoxValue::Map>(); }
    static BoxValue to(BoxValue::Map v) { return BoxValue(std::move(v)); }
};

template <>
struct SettingKind<BoxValue> {
    static constexpr const char *name = "valeur";
    static bool matches(const BoxValue &, SettingRead) { return true; }
    static BoxValue from(const BoxValue &v) { return v; }
    static BoxValue to(BoxValue v) { return v; }
};

// A key without a default: absent, or a stored null, reads as none.
template <typename T>
struct SettingKind<std::optional<T>> {
    static constexpr const char *name = SettingKind<T>::name;
    static bool matches(const BoxValue &v, SettingRead mode) { return v.isNull() || SettingKind<T>::matches(v, mode); }
    static std::optional<T> from(const BoxValue &v)
    {
        return v.isNull() ? std::nullopt : std::optional<T>(SettingKind<T>::from(v));
    }
    static BoxValue to(T v) { return SettingKind<T>::to(std::move(v)); }
};

// What a writer gives for a key of type T: the value itself; for a key without a default, the
// inner value (removing the key is how a setting goes back to none).
template <typename T>
struct SettingStored {
    using type = T;
};
template <typename T>
struct SettingStored<std::optional<T>> {
    using type = T;
};

template <typename T>
struct Setting {
    using Value = T;
    using Stored = typename SettingStored<T>::type;

    QString name;
    T fallback;
    SettingRead mode = SettingRead::Lenient;

    // The same key for a reader whose default differs from the usual one.
    Setting withDefault(T other) const { return Setting{name, std::move(other), mode}; }
    // The same key for a reader that must tell a value of another kind from an absent one.
    Setting strictly() const { return Setting{name, fallback, SettingRead::Strict}; }
};

// Keys made of a prefix and a suffix, such as the per-profile keys "hidden_groups_" followed by
// the active profile's id.
template <typename T>
struct SettingFamily {
    QString prefix;
    T fallback;
    SettingRead mode = SettingRead::Lenient;

    Setting<T> operator()(const QString &suffix) const { return Setting<T>{prefix + suffix, fallback, mode}; }
    // The key of the active profile, or of "default" when none is active.
    Setting<T> forProfile(const std::optional<QString> &activeProfileId) const
    {
        return (*this)(activeProfileId ? *activeProfileId : QStringLiteral("default"));
    }
};

} // namespace kelm

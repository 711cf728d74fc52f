#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>

namespace kelm {

// Category id (the server's text form) to category name, for one kind of stream.
// Looked up once per stream entry with the raw UTF-8 id, so no QString is built
// for the lookup itself.
class XtreamCategoryMap {
public:
    void insert(std::string_view id, QString name) { m_names.insert_or_assign(std::string(id), std::move(name)); }
    void insert(const QString &id, QString name) { insert(std::string_view(id.toStdString()), std::move(name)); }

    const QString *find(std::string_view id) const
    {
        const auto it = m_names.find(id);
        return it == m_names.end() ? nullptr : &it->second;
    }
    QString value(const QString &id) const
    {
        const QString *name = find(id.toStdString());
        return name ? *name : QString();
    }
    bool contains(const QString &id) const { return find(id.toStdString()) != nullptr; }
    int size() const { return int(m_names.size()); }
    bool isEmpty() const { return m_names.empty(); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_names;
};

} // namespace kelm

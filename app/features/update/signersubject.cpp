/*
 * Splits a certificate's subject into pairs of type and value and decides whether they fit the
 * publisher setting. A setting without "=" is compared with the subject's only CN; one with "="
 * goes through parseSubject as the subject does, so both sides have their quotes removed and types
 * upper-cased before they are compared. Values must match exactly, case included, and whatever
 * does not parse is no match.
 */
#include "features/update/signersubject.h"

#include <algorithm>
#include <cctype>

namespace kelm::installer {

namespace {

// Cuts only spaces and tabs; text made of nothing else comes back empty.
std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::optional<std::vector<std::pair<std::string, std::string>>> parseSubject(const std::string &subject)
{
    std::vector<std::pair<std::string, std::string>> attributes;
    size_t i = 0;
    while (i < subject.size()) {
        const size_t equals = subject.find('=', i);
        if (equals == std::string::npos)
            return std::nullopt;
        std::string type = trimmed(subject.substr(i, equals - i));
        if (type.empty())
            return std::nullopt;
        // Taking each character as unsigned char keeps toupper defined for UTF-8 bytes above 127,
        // which may be negative as plain char.
        std::transform(type.begin(), type.end(), type.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        i = equals + 1;
        while (i < subject.size() && subject[i] == ' ')
            ++i;
        std::string value;
        if (i < subject.size() && subject[i] == '"') {
            // Quoted: "" stands for one quote; separators inside are part of the value.
            ++i;
            for (;;) {
                if (i >= subject.size())
                    return std::nullopt;
                // In "A ""B""" the doubled quotes each add one quote and the last single one ends
                // the value, giving A "B". Running out of text before that last quote makes the
                // whole subject unreadable.
                if (subject[i] == '"') {
                    if (i + 1 < subject.size() && subject[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += subject[i++];
            }
            while (i < subject.size() && subject[i] == ' ')
                ++i;
            // After a closing quote only a separator or the end may follow: "A"B is refused rather
            // than cut to A.
            if (i < subject.size() && subject[i] != ',' && subject[i] != ';')
                return std::nullopt;
        } else {
            const size_t end = subject.find_first_of(",;", i);
            value = trimmed(subject.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? subject.size() : end;
        }
        attributes.emplace_back(std::move(type), std::move(value));
        if (i < subject.size())
            ++i; // the separator
    }
    if (attributes.empty())
        return std::nullopt;
    return attributes;
}

bool subjectMatchesPublisher(const std::string &subject, const std::string &publisher)
{
    if (trimmed(publisher).empty())
        return false;
    const auto actual = parseSubject(subject);
    if (!actual)
        return false;
    const auto has = [&](const std::string &type, const std::string &value) {
        return std::any_of(actual->begin(), actual->end(),
                           [&](const auto &a) { return a.first == type && a.second == value; });
    };
    // Counted because a plain name needs exactly one CN: a subject with CN=Kelm and CN=Other is
    // refused even for the publisher Kelm.
    const auto commonNames = std::count_if(actual->begin(), actual->end(),
                                           [](const auto &a) { return a.first == "CN"; });
    if (publisher.find('=') == std::string::npos)
        return commonNames == 1 && has("CN", publisher);
    const auto wanted = parseSubject(publisher);
    if (!wanted)
        return false;
    // The setting may name fewer attributes than the subject has: CN=Kelm, C=FR fits CN=Kelm,
    // O=Kelm, C=FR, but not a subject with C=DE. wanted holds at least one attribute here, since
    // parseSubject returns nothing for an empty list, so all_of can't pass for want of anything to
    // test.
    return std::all_of(wanted->begin(), wanted->end(), [&](const auto &w) { return has(w.first, w.second); });
}

} // namespace kelm::installer

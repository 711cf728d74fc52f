#include "catalogue/xtream/xtreamcatalogueparser.h"

#include "catalogue/logging.h"
#include "catalogue/common/itemarena.h"
#include "catalogue/common/itemtextarena.h"
#include "catalogue/common/largepages.h"
#include "catalogue/xtream/xtreamurls.h"

#include <simdjson.h>

#include <array>
#include <cctype>
#include <charconv>
#include <cstring>

namespace kelm {

namespace {

namespace dom = simdjson::dom;

// One scalar of a stream entry, read without building any Qt object yet. Text views point
// into the parsed document, which outlives every Raw.
struct Raw {
    enum Kind : quint8 { Absent, Null, Text, Integer, Unsigned, Real, Boolean, Composite };
    Kind kind = Absent;
    std::string_view text;
    qint64 integer = 0;
    quint64 unsignedInteger = 0;
    double real = 0;
    bool boolean = false;

    bool isValue() const { return kind >= Text && kind <= Boolean; }
};

// Room for the decimal text of any number.
using NumberText = std::array<char, 40>;

// The text form of ids, names and category ids: texts as they are, numbers in decimal.
std::optional<std::string_view> textForm(const Raw &raw, NumberText &buffer)
{
    std::to_chars_result written{};
    switch (raw.kind) {
    case Raw::Text:
        return raw.text;
    case Raw::Integer:
        written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), raw.integer);
        break;
    case Raw::Unsigned:
        written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), raw.unsignedInteger);
        break;
    case Raw::Real:
        written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), raw.real);
        break;
    case Raw::Boolean:
        return raw.boolean ? std::string_view("true") : std::string_view("false");
    default:
        return std::nullopt;
    }
    if (written.ec != std::errc())
        return std::nullopt;
    return std::string_view(buffer.data(), size_t(written.ptr - buffer.data()));
}

QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// A server value as it came, for the extras that keep the raw form (rating, year, ...).
BoxValue toBoxValue(const Raw &raw)
{
    switch (raw.kind) {
    case Raw::Text: return BoxValue(toQString(raw.text));
    case Raw::Integer: return BoxValue(raw.integer);
    case Raw::Unsigned: return BoxValue(BoxBigInt{QByteArray::number(raw.unsignedInteger)});
    case Raw::Real: return BoxValue(raw.real);
    case Raw::Boolean: return BoxValue(raw.boolean);
    default: return BoxValue();
    }
}

Raw readRaw(dom::element value)
{
    Raw out;
    switch (value.type()) {
    case dom::element_type::STRING:
        out.kind = Raw::Text;
        out.text = value.get_string().value_unsafe();
        break;
    case dom::element_type::INT64:
        out.kind = Raw::Integer;
        out.integer = value.get_int64().value_unsafe();
        break;
    case dom::element_type::UINT64:
        out.kind = Raw::Unsigned;
        out.unsignedInteger = value.get_uint64().value_unsafe();
        break;
    case dom::element_type::DOUBLE:
        out.kind = Raw::Real;
        out.real = value.get_double().value_unsafe();
        break;
    case dom::element_type::BOOL:
        out.kind = Raw::Boolean;
        out.boolean = value.get_bool().value_unsafe();
        break;
    case dom::element_type::NULL_VALUE:
        out.kind = Raw::Null;
        break;
    default:
        out.kind = Raw::Composite;
        break;
    }
    return out;
}

// The fields of a stream entry that any kind reads.
struct Entry {
    Raw streamId, seriesId, name, categoryId, streamIcon, cover, epgChannelId, tvArchive,
        tvArchiveDuration, containerExtension, rating, year, plot, description, info, releaseDate;
};

// Maps a key to the slot it fills for this kind, or nullptr for keys nobody reads.
// Dispatch on length first: an entry has about twenty keys and most are skipped.
Raw *slotFor(Entry &e, std::string_view key, XtreamKind kind)
{
    const bool live = kind == XtreamKind::Live;
    const bool movie = kind == XtreamKind::Movie;
    const bool series = kind == XtreamKind::Series;
    switch (key.size()) {
    case 4:
        if (key == "name") return &e.name;
        if (key == "plot") return live ? nullptr : &e.plot;
        if (key == "info") return live ? nullptr : &e.info;
        if (key == "year") return movie ? &e.year : nullptr;
        return nullptr;
    case 5:
        return series && key == "cover" ? &e.cover : nullptr;
    case 6:
        return !live && key == "rating" ? &e.rating : nullptr;
    case 9:
        if (key == "stream_id") return series ? nullptr : &e.streamId;
        if (key == "series_id") return series ? &e.seriesId : nullptr;
        return nullptr;
    case 10:
        return live && key == "tv_archive" ? &e.tvArchive : nullptr;
    case 11:
        if (key == "category_id") return &e.categoryId;
        if (key == "stream_icon") return series ? nullptr : &e.streamIcon;
        if (key == "description") return live ? nullptr : &e.description;
        if (key == "releaseDate") return series ? &e.releaseDate : nullptr;
        return nullptr;
    case 14:
        return live && key == "epg_channel_id" ? &e.epgChannelId : nullptr;
    case 19:
        if (key == "container_extension") return movie ? &e.containerExtension : nullptr;
        if (key == "tv_archive_duration") return live ? &e.tvArchiveDuration : nullptr;
        return nullptr;
    default:
        return nullptr;
    }
}

// Texts shared by every item of one parse: built once, copied by reference count.
struct ItemContext {
    ItemContext(XtreamKind kind, const XtreamAccount &account, const QString &profileId)
        : kind(kind), host(account.host), user(account.user), pass(account.pass), profileId(profileId),
          idPrefix(profileId + u'_')
    {
        switch (kind) {
        case XtreamKind::Live:
            type = QStringLiteral("live");
            defaultGroup = QStringLiteral("TV");
            urlPrefix = xtreamLiveUrl(account, QString()).chopped(3); // without ".ts"
            break;
        case XtreamKind::Movie:
            type = QStringLiteral("movie");
            defaultGroup = QStringLiteral("VOD");
            urlPrefix = xtreamMovieUrl(account, QString(), QStringLiteral("x")).chopped(2); // without ".x"
            break;
        case XtreamKind::Series:
            type = QStringLiteral("series");
            defaultGroup = QStringLiteral("Séries");
            break;
        }
    }

    XtreamKind kind;
    QString host, user, pass, profileId, idPrefix, type, defaultGroup, urlPrefix;
    const QString seriesUrl = QStringLiteral("SERIES_CONTAINER");
    const QString ts = QStringLiteral(".ts");
    const QString mp4 = QStringLiteral("mp4");
    const QString kType = QStringLiteral("type");
    const QString kHost = QStringLiteral("account_host");
    const QString kUser = QStringLiteral("account_user");
    const QString kPass = QStringLiteral("account_pass");
    const QString kProfile = QStringLiteral("profile_id");
    const QString kOriginal = QStringLiteral("original_id");
    const QString kTvArchive = QStringLiteral("tv_archive");
    const QString kTvArchiveDuration = QStringLiteral("tv_archive_duration");
    const QString kEpgId = QStringLiteral("epgId");
    const QString kRating = QStringLiteral("rating");
    const QString kYear = QStringLiteral("year");
    const QString kPlot = QStringLiteral("plot");
};

const Raw &firstPresent(const Raw &a, const Raw &b, const Raw &c)
{
    if (a.isValue()) return a;
    if (b.isValue()) return b;
    return c;
}

// Where one parse puts its items and their texts (see ItemArena and ItemTextArena).
struct ItemMemory {
    // The texts are a part of the replies' bytes, ids and URLs a little more.
    explicit ItemMemory(qsizetype replyBytes) : texts(replyBytes / 2) {}

    ItemArena items;
    ItemTextArena texts;
};

// A text field of the entry, decoded as QString::fromUtf8 would (a leading byte-order
// mark dropped), into the parse's text blocks. Room must have been reserved.
QString arenaText(ItemTextArena &texts, std::string_view utf8)
{
    if (utf8.starts_with("\xEF\xBB\xBF"))
        utf8.remove_prefix(3);
    return texts.addUtf8(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

// A server value as it came, for the extras that keep the raw form (rating, year, ...).
BoxValue arenaBoxValue(ItemTextArena &texts, const Raw &raw)
{
    return raw.kind == Raw::Text ? BoxValue(arenaText(texts, raw.text)) : toBoxValue(raw);
}

std::optional<std::string_view> nonEmpty(std::optional<std::string_view> text)
{
    return text && !text->empty() ? text : std::nullopt;
}

qsizetype roomFor(std::optional<std::string_view> text) { return text ? qsizetype(text->size()) + 1 : 0; }
qsizetype roomFor(const Raw &raw) { return raw.kind == Raw::Text ? qsizetype(raw.text.size()) + 1 : 0; }

// Builds one item; nullptr when the entry has no usable server id (such an entry
// could never be played or opened).
ContentItemPtr buildItem(const Entry &e, const ItemContext &ctx, const XtreamCategoryMap &cats,
                         ItemMemory &memory)
{
    NumberText idBuffer;
    const auto serverId = textForm(ctx.kind == XtreamKind::Series ? e.seriesId : e.streamId, idBuffer);
    if (!serverId || serverId->empty())
        return nullptr;

    const bool live = ctx.kind == XtreamKind::Live;
    const bool movie = ctx.kind == XtreamKind::Movie;
    NumberText nameBuffer, logoBuffer, epgBuffer, extensionBuffer;
    const auto name = textForm(e.name, nameBuffer);
    const auto logo = nonEmpty(textForm(ctx.kind == XtreamKind::Series ? e.cover : e.streamIcon, logoBuffer));
    // An empty epg_channel_id is an id of "": only an absent (or null) one gives none.
    const auto epgId = live ? textForm(e.epgChannelId, epgBuffer) : std::nullopt;
    const auto extension = movie ? nonEmpty(textForm(e.containerExtension, extensionBuffer)) : std::nullopt;
    const Raw &plot = firstPresent(e.plot, e.description, e.info);
    const Raw &year = movie ? e.year : e.releaseDate;

    // An upper bound of every text below; percent-encoding triples a byte at most.
    const qsizetype idSize = qsizetype(serverId->size());
    memory.texts.reserve(ctx.idPrefix.size() + 2 * (idSize + 1) + roomFor(name) + roomFor(logo) + roomFor(epgId)
                         + ctx.urlPrefix.size() + 3 * idSize + 3 * roomFor(extension) + 5
                         + (live ? roomFor(e.tvArchiveDuration) : roomFor(plot) + roomFor(e.rating) + roomFor(year)));

    auto item = memory.items.makeItem(9); // the extra entries below, at most
    const QString originalId = arenaText(memory.texts, *serverId);
    item->id = memory.texts.addJoined({ctx.idPrefix, originalId});
    if (name)
        item->name = arenaText(memory.texts, *name);

    NumberText categoryBuffer;
    const QString *category = nullptr;
    if (const auto categoryId = textForm(e.categoryId, categoryBuffer))
        category = cats.find(*categoryId);
    item->group = category ? *category : ctx.defaultGroup;
    if (logo)
        item->logo = arenaText(memory.texts, *logo);

    ExtraMap &extra = item->extra;
    extra.append(ctx.kType, ctx.type);
    extra.append(ctx.kHost, ctx.host);
    extra.append(ctx.kUser, ctx.user);
    extra.append(ctx.kPass, ctx.pass);
    extra.append(ctx.kProfile, ctx.profileId);
    extra.append(ctx.kOriginal, originalId);

    switch (ctx.kind) {
    case XtreamKind::Live:
        item->url = memory.texts.addJoined({ctx.urlPrefix, encodeXtreamComponent(originalId), ctx.ts});
        if (epgId)
            item->epgId = arenaText(memory.texts, *epgId);
        extra.append(ctx.kTvArchive, toBoxValue(e.tvArchive));
        extra.append(ctx.kEpgId, item->epgId ? BoxValue(*item->epgId) : BoxValue());
        // How many days back the server keeps; replays older than that are never asked for.
        if (e.tvArchiveDuration.isValue())
            extra.append(ctx.kTvArchiveDuration, arenaBoxValue(memory.texts, e.tvArchiveDuration));
        break;
    case XtreamKind::Movie:
        item->url = memory.texts.addJoined(
            {ctx.urlPrefix, encodeXtreamComponent(originalId), u".",
             extension ? encodeXtreamComponent(toQString(*extension)) : ctx.mp4});
        extra.append(ctx.kRating, arenaBoxValue(memory.texts, e.rating));
        extra.append(ctx.kYear, arenaBoxValue(memory.texts, year));
        extra.append(ctx.kPlot, arenaBoxValue(memory.texts, plot));
        break;
    case XtreamKind::Series:
        item->url = ctx.seriesUrl;
        extra.append(ctx.kRating, arenaBoxValue(memory.texts, e.rating));
        extra.append(ctx.kPlot, arenaBoxValue(memory.texts, plot));
        extra.append(ctx.kYear, arenaBoxValue(memory.texts, year));
        break;
    }
    return item;
}

QString parseFailure(QByteArrayView json, simdjson::error_code error)
{
    if (error == simdjson::EMPTY)
        return QStringLiteral("Réponse vide");
    const QByteArray head = json.first(std::min<qsizetype>(json.size(), 64)).toByteArray().trimmed();
    if (head.startsWith('<'))
        return QStringLiteral("Réponse HTML au lieu de JSON");
    return QStringLiteral("Réponse non JSON (%1)").arg(QLatin1String(simdjson::error_message(error)));
}

// Outside strings, every number token too long for a 64-bit integer or a double's usual
// range becomes a JSON text holding the same digits, so that one absurd "added" stamp
// cannot fail the parse of a whole list. Only used after such a parse failed.
QByteArray quoteOversizedNumbers(QByteArrayView json)
{
    QByteArray out;
    out.reserve(json.size() + 64);
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < json.size())
                out += json[++i];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            qsizetype end = i + 1;
            while (end < json.size() && (std::isdigit(uchar(json[end])) || json[end] == '.' || json[end] == 'e'
                                         || json[end] == 'E' || json[end] == '+' || json[end] == '-'))
                ++end;
            const QByteArrayView token = json.sliced(i, end - i);
            double value = 0;
            const auto parsed = std::from_chars(token.data(), token.data() + token.size(), value);
            if (token.size() > 18 || parsed.ec != std::errc())
                out += '"' + token.toByteArray() + '"';
            else
                out += token;
            i = end - 1;
            continue;
        }
        out += c;
    }
    return out;
}

// The DOM parser for the replies of one catalogue, its memory sized once for the largest.
// simdjson reads up to SIMDJSON_PADDING bytes past a document's end, so a reply without
// that room is copied first: into one buffer of ours, reused for every reply. That buffer
// and the parser's own (structure index, tape, strings) are written once through for a
// 20 MB reply: they are put in large pages, which the parser's members allow.
class ReplyParser {
public:
    explicit ReplyParser(size_t largestReply = 0)
    {
        if (largestReply == 0 || parser.allocate(largestReply) != simdjson::SUCCESS
            || parser.doc.allocate(largestReply) != simdjson::SUCCESS)
            return;
        // Lower bounds of what simdjson 3 allocates for that capacity.
        adviseLargePages(parser.implementation->structural_indexes.get(), largestReply * sizeof(uint32_t));
        adviseLargePages(parser.doc.tape.get(), (largestReply + 3) * sizeof(uint64_t));
        adviseLargePages(parser.doc.string_buf.get(), 5 * largestReply / 3);
        m_copyCapacity = largestReply + simdjson::SIMDJSON_PADDING;
        m_copy = LargePageAllocator<char>().allocate(m_copyCapacity);
    }
    ~ReplyParser()
    {
        if (m_copy)
            LargePageAllocator<char>().deallocate(m_copy, m_copyCapacity);
    }
    ReplyParser(const ReplyParser &) = delete;
    ReplyParser &operator=(const ReplyParser &) = delete;

    simdjson::simdjson_result<dom::element> parse(const char *data, size_t size, bool padded)
    {
        if (padded)
            return parser.parse(data, size, false);
        if (m_copyCapacity < size + simdjson::SIMDJSON_PADDING)
            return parser.parse(data, size, true);
        std::memcpy(m_copy, data, size);
        std::memset(m_copy + size, ' ', simdjson::SIMDJSON_PADDING);
        return parser.parse(m_copy, size, false);
    }

    dom::parser parser;

private:
    char *m_copy = nullptr;
    size_t m_copyCapacity = 0;
};

// Whether simdjson may read past the reply's end inside its own allocation (the byte after
// the end is the array's terminator).
bool hasPadding(const QByteArray &bytes)
{
    return bytes.capacity() - bytes.size() > qsizetype(simdjson::SIMDJSON_PADDING);
}

// Parses a reply. Invalid UTF-8 is repaired (a panel that sends one Latin-1 name must not
// lose its whole list over it), and so are numbers out of range.
Result<dom::element> parseDocument(ReplyParser &replies, QByteArrayView json, bool padded)
{
    dom::parser &parser = replies.parser;
    dom::element root;
    auto error = replies.parse(json.data(), size_t(json.size()), padded).get(root);
    QByteArray repaired;
    if (error == simdjson::UTF8_ERROR) {
        repaired = QString::fromUtf8(json).toUtf8();
        error = parser.parse(repaired.constData(), size_t(repaired.size())).get(root);
    }
    if (error == simdjson::NUMBER_ERROR) {
        repaired = quoteOversizedNumbers(repaired.isNull() ? json : QByteArrayView(repaired));
        error = parser.parse(repaired.constData(), size_t(repaired.size())).get(root);
    }
    if (error)
        return makeError(parseFailure(json, error));
    return root;
}

bool isFalseLike(const Raw &raw)
{
    return (raw.kind == Raw::Integer && raw.integer == 0) || (raw.kind == Raw::Text && raw.text == "0")
           || (raw.kind == Raw::Boolean && !raw.boolean);
}

// A panel answers a wrong user name or password with {"user_info":{"auth":0}} and status 200.
bool isRefusedAccount(dom::element root)
{
    dom::element auth;
    if (root.at_key("user_info").at_key("auth").get(auth))
        return false;
    return isFalseLike(readRaw(auth));
}

// `owned`, when given, holds the reply's bytes: the document needs them no more once parsed
// (the parser keeps its own copy of every text), so they go before the items are built.
Result<int> parseStreams(ReplyParser &parser, QByteArrayView json, bool padded, XtreamKind kind,
                         const XtreamCategoryMap &cats, const XtreamAccount &account,
                         const QString &profileId, ItemMemory &memory, ContentList &out,
                         QByteArray *owned = nullptr)
{
    const Result<dom::element> root = parseDocument(parser, json, padded);
    if (owned)
        *owned = QByteArray();
    if (!root)
        return root.error();
    dom::array list;
    if (root->get_array().get(list)) {
        if (root->is_object() && isRefusedAccount(*root))
            return makeError(QStringLiteral("Identifiants refusés par le serveur"));
        return makeError(QStringLiteral("La réponse n'est pas une liste"));
    }

    const ItemContext ctx(kind, account, profileId);
    out.reserve(out.size() + list.size());
    int appended = 0;
    for (dom::element element : list) {
        dom::object object;
        if (element.get_object().get(object))
            continue;
        Entry entry;
        for (dom::key_value_pair field : object) {
            if (Raw *slot = slotFor(entry, field.key, kind))
                *slot = readRaw(field.value);
        }
        if (ContentItemPtr item = buildItem(entry, ctx, cats, memory)) {
            out.push_back(std::move(item));
            ++appended;
        }
    }
    return appended;
}

QString kindName(XtreamKind kind)
{
    switch (kind) {
    case XtreamKind::Live: return QStringLiteral("live");
    case XtreamKind::Movie: return QStringLiteral("movie");
    case XtreamKind::Series: return QStringLiteral("series");
    }
    return {};
}

} // namespace

Result<int> parseXtreamCategories(QByteArrayView json, XtreamCategoryMap &map)
{
    ReplyParser parser;
    const Result<dom::element> root = parseDocument(parser, json, false);
    if (!root)
        return root.error();
    dom::array list;
    if (root->get_array().get(list))
        return makeError(QStringLiteral("La réponse n'est pas une liste"));
    int read = 0;
    for (dom::element element : list) {
        dom::object object;
        // Anything but an object ends the filling; what was set stays.
        if (element.get_object().get(object))
            break;
        Raw id, name;
        for (dom::key_value_pair field : object) {
            if (field.key == "category_id")
                id = readRaw(field.value);
            else if (field.key == "category_name")
                name = readRaw(field.value);
        }
        NumberText idBuffer, nameBuffer;
        const auto idText = textForm(id, idBuffer);
        const auto nameText = textForm(name, nameBuffer);
        if (!idText || !nameText)
            continue;
        map.insert(*idText, toQString(*nameText));
        ++read;
    }
    return read;
}

Result<int> parseXtreamStreams(QByteArrayView json, XtreamKind kind, const XtreamCategoryMap &cats,
                               const XtreamAccount &account, const QString &profileId,
                               ContentList &out)
{
    ReplyParser parser(size_t(json.size()));
    ItemMemory memory(json.size());
    return parseStreams(parser, json, false, kind, cats, account, profileId, memory, out);
}

Result<int> parseXtreamStreams(QByteArray &&json, XtreamKind kind, const XtreamCategoryMap &cats,
                               const XtreamAccount &account, const QString &profileId,
                               ContentList &out)
{
    if (json.isDetached() && !hasPadding(json))
        json.reserve(json.size() + qsizetype(simdjson::SIMDJSON_PADDING) + 1);
    ReplyParser parser(size_t(json.size()));
    ItemMemory memory(json.size());
    const bool padded = hasPadding(json);
    const QByteArrayView view(json);
    return parseStreams(parser, view, padded, kind, cats, account, profileId, memory, out, &json);
}

Result<ContentList> parseXtreamCatalogue(const XtreamCatalogueInput &input)
{
    struct Kind {
        XtreamKind kind;
        const std::optional<QByteArray> &json;
        const XtreamCategoryMap &cats;
    };
    const Kind kinds[] = {{XtreamKind::Live, input.liveJson, input.liveCats},
                          {XtreamKind::Movie, input.vodJson, input.movieCats},
                          {XtreamKind::Series, input.seriesJson, input.seriesCats}};
    size_t largest = 0;
    qsizetype total = 0;
    for (const Kind &k : kinds) {
        if (k.json) {
            largest = std::max(largest, size_t(k.json->size()));
            total += k.json->size();
        }
    }
    ReplyParser parser(largest);
    ItemMemory memory(total);
    ContentList items;
    // Generous (entries take 300-800 bytes): room never written costs only address space.
    items.reserve(size_t(total / 160 + 16));
    QStringList failures;
    int usable = 0;
    for (const Kind &k : kinds) {
        if (!k.json) {
            failures << QStringLiteral("%1: requête échouée").arg(kindName(k.kind));
            continue;
        }
        const Result<int> parsed = parseStreams(parser, *k.json, hasPadding(*k.json), k.kind, k.cats,
                                                input.account, input.profileId, memory, items);
        if (parsed) {
            ++usable;
        } else {
            failures << QStringLiteral("%1: %2").arg(kindName(k.kind), parsed.errorMessage());
            qCWarning(lcCatalogue).noquote() << "⚠️ Xtream" << kindName(k.kind) << ":" << parsed.errorMessage();
        }
    }
    if (usable == 0)
        return makeError(QStringLiteral("Catalogue Xtream indisponible (%1)").arg(failures.join(u"; ")));
    return items;
}

Result<ContentList> parseXtreamCatalogue(XtreamCatalogueInput &&input)
{
    // Room for the parser's padding where a reply lies: growing an array this large in place
    // moves pages, not bytes.
    for (std::optional<QByteArray> *json : {&input.liveJson, &input.vodJson, &input.seriesJson}) {
        if (*json && (*json)->isDetached() && !hasPadding(**json))
            (*json)->reserve((*json)->size() + qsizetype(simdjson::SIMDJSON_PADDING) + 1);
    }
    return parseXtreamCatalogue(std::as_const(input));
}

} // namespace kelm

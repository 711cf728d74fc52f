/*
 * Converts a Profile to and from seven stored fields. Reading gathers the fields, checks them one
 * by one and stops at the first error, so a profile is built only when all of them are usable.
 * Writing lists the values in field order. The two addresses may be absent, and that absence is
 * kept apart from an empty text.
 */
#include "core/records/profileadapter.h"

#include "core/records/profile.h"
#include "core/records/recordfields.h"

namespace kelm {

namespace {
// These indexes are the stored layout, and the list in write must follow the same order.
enum Field { Id, Name, Host, Username, Password, M3uUrl, EpgUrl, FieldCount };
}

int ProfileAdapter::typeId() const
{
    return Profile::TypeId;
}

bool ProfileAdapter::handles(const BoxValue &value) const
{
    return recordOf<Profile>(value) != nullptr;
}

Result<BoxValue> ProfileAdapter::read(BoxValueReader &reader) const
{
    Result<RecordFields> fields = RecordFields::read(reader, "Profile", FieldCount);
    if (!fields)
        return fields.error();
    // An absent id is not an error: the constructor gives the profile a new one.
    Result<std::optional<QString>> id = fields->optionalText(Id, "id");
    if (!id)
        return id.error();
    // From here to the password, a value must be a text, though it may be empty: an empty host is
    // what makes isXtream answer false.
    Result<QString> name = fields->text(Name, "name");
    if (!name)
        return name.error();
    Result<QString> host = fields->text(Host, "host");
    if (!host)
        return host.error();
    Result<QString> username = fields->text(Username, "username");
    if (!username)
        return username.error();
    Result<QString> password = fields->text(Password, "password");
    if (!password)
        return password.error();
    Result<std::optional<QString>> m3uUrl = fields->optionalText(M3uUrl, "m3uUrl");
    if (!m3uUrl)
        return m3uUrl.error();
    Result<std::optional<QString>> epgUrl = fields->optionalText(EpgUrl, "epgUrl");
    if (!epgUrl)
        return epgUrl.error();

    // An id created here for a record without one exists only in memory until the profile is
    // written, so reading the same bytes again gives a different id.
    return BoxValue(std::make_shared<Profile>(std::move(*id), std::move(*name), std::move(*host),
                                              std::move(*username), std::move(*password), std::move(*m3uUrl),
                                              std::move(*epgUrl)));
}

Result<void> ProfileAdapter::write(BoxValueWriter &writer, const BoxValue &value) const
{
    const Profile *p = recordOf<Profile>(value);
    // A value holding another record type is refused before anything is written.
    if (!p)
        return makeError(QStringLiteral("ProfileAdapter cannot write this value."));
    // The position of a value decides its field, so inserting one in the middle would shift all
    // those after it.
    return writeRecordFields(writer, {
                                         BoxValue(p->id),
                                         BoxValue(p->name),
                                         BoxValue(p->host),
                                         BoxValue(p->username),
                                         BoxValue(p->password),
                                         optionalTextValue(p->m3uUrl),
                                         optionalTextValue(p->epgUrl),
                                     });
}

} // namespace kelm

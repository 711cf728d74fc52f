#pragma once

// Whether the certificate that signed an installer is the configured publisher's, by the
// certificate's subject. Free of Qt and of Windows, so that the Windows check uses it and it is
// tested everywhere.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelm::installer {

// The attributes of an X.500 name as Windows writes it ("CN=Kelm, O=\"Kelm, Inc.\", C=FR"), in
// order, types in upper case; values lose their quotes. Nothing for a name that does not parse.
std::optional<std::vector<std::pair<std::string, std::string>>> parseSubject(const std::string &subject);

// A publisher setting that is a plain name must be the subject's common name (CN), exactly:
// the display name Windows would fall back to (an organisational unit, an e-mail address) does
// not count. A setting written as a name ("CN=..., O=...") needs each of its attributes in the
// subject with the same value. An empty setting or subject matches nothing.
bool subjectMatchesPublisher(const std::string &subject, const std::string &publisher);

} // namespace kelm::installer

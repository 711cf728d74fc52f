#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kelm {

// The PIN that opens the lock while parental_pin is absent. It comes from the build
// configuration (KELM_DEFAULT_PARENTAL_PIN) and lives in memory only, in plain form.
QString defaultParentalPin();

// Four ASCII digits: a PIN in plain form (as older settings and backups hold it).
bool isPlainPin(const QString &text);

// The stored form of a PIN: "pbkdf2-sha256$<iterations>$<salt>$<digest>" (salt and digest in
// Base64). Never four digits, so it can always be told from a plain PIN. `salt` empty means a
// fresh random one, which is what every caller but the tests wants.
QString digestParentalPin(const QString &pin, QByteArray salt = {});

// A stored digest taken apart; none for anything that is not one of ours with sane parameters
// (an iteration count far above the default is refused: every check would stall).
struct StoredDigest {
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};
std::optional<StoredDigest> parseStoredDigest(const QString &stored);

// Whether the lock could ever open with this stored value: a plain four-digit PIN or a sound
// digest. What a restored backup may put into parental_pin.
bool isUsableStoredPin(const QString &stored);

// Whether `entered` opens a lock whose PIN is `expected`: compared as is when `expected` is a
// plain PIN, else through the digest with the salt kept in `expected`. Anything else in
// `expected` (empty, damaged) opens nothing.
bool checkEnteredPin(const QString &entered, const QString &expected);

} // namespace kelm

#include "core/parental/parentalpin.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <optional>

#ifndef KELM_DEFAULT_PARENTAL_PIN
#error "KELM_DEFAULT_PARENTAL_PIN comes from the build configuration"
#endif

namespace kelm {

namespace {

constexpr bool fourDigits(const char *pin)
{
    for (int i = 0; i < 4; ++i)
        if (pin[i] < '0' || pin[i] > '9')
            return false;
    return pin[4] == '\0';
}
static_assert(fourDigits(KELM_DEFAULT_PARENTAL_PIN), "the default parental PIN must be four digits");

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// A four-digit PIN cannot resist a search of its 10,000 values whatever the cost; the digest
// keeps it out of the settings and the backups, and the cost stays low enough for the UI thread.
constexpr int kIterations = 10000;
// Bounds on what a stored value may ask for, so a damaged or hostile backup cannot stall the
// app with one costly check after another: far above the default is refused.
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 10 * kIterations;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

QByteArray derive(const QString &pin, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, iterations,
                                              kDigestBytes);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString defaultParentalPin()
{
    return QStringLiteral(KELM_DEFAULT_PARENTAL_PIN);
}

bool isPlainPin(const QString &text)
{
    if (text.size() != 4)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString digestParentalPin(const QString &pin, QByteArray salt)
{
    if (salt.isEmpty()) {
        salt.resize(kSaltBytes);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltBytes / 4);
    }
    return kScheme + u'$' + QString::number(kIterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
           + QString::fromLatin1(derive(pin, salt, kIterations).toBase64());
}

std::optional<StoredDigest> parseStoredDigest(const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return std::nullopt;
    bool numeric = false;
    const int iterations = parts[1].toInt(&numeric);
    if (!numeric || iterations < kMinIterations || iterations > kMaxIterations)
        return std::nullopt;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto digest =
        QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !digest || salt.decoded.isEmpty() || salt.decoded.size() > 64 || digest.decoded.size() != kDigestBytes)
        return std::nullopt;
    return StoredDigest{iterations, salt.decoded, digest.decoded};
}

bool isUsableStoredPin(const QString &stored)
{
    return isPlainPin(stored) || parseStoredDigest(stored).has_value();
}

bool checkEnteredPin(const QString &entered, const QString &expected)
{
    if (isPlainPin(expected))
        return sameBytes(entered.toUtf8(), expected.toUtf8());
    const std::optional<StoredDigest> stored = parseStoredDigest(expected);
    if (!stored)
        return false;
    return sameBytes(derive(entered, stored->salt, stored->iterations), stored->digest);
}

} // namespace kelm

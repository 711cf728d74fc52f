#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <ostream>

// Readable gtest failure messages for Qt values: EXPECT_EQ(a, QStringLiteral("x")) prints text,
// not bytes. Found by argument-dependent lookup, hence the namespaces.
inline void PrintTo(const QString &value, std::ostream *os)
{
    *os << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QByteArray &value, std::ostream *os)
{
    *os << '"' << value.toStdString() << '"';
}

inline void PrintTo(const QUrl &value, std::ostream *os)
{
    *os << value.toString().toStdString();
}

inline void PrintTo(const QStringList &value, std::ostream *os)
{
    *os << '[';
    for (qsizetype i = 0; i < value.size(); ++i)
        *os << (i ? ", \"" : "\"") << value[i].toStdString() << '"';
    *os << ']';
}

namespace kelm {

template <typename T>
void PrintTo(const Result<T> &result, std::ostream *os)
{
    if (result.ok())
        *os << "ok";
    else
        *os << "error \"" << result.errorMessage().toStdString() << '"';
}

} // namespace kelm

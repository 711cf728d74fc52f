#pragma once

#include <QString>

#include <cstring>

namespace kelm::bench {

// The value of a "--name=value" argument (`name` given with its dashes), empty when absent.
inline QString argValue(int argc, char **argv, const char *name)
{
    const size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=')
            return QString::fromLocal8Bit(argv[i] + n + 1);
    return {};
}

} // namespace kelm::bench

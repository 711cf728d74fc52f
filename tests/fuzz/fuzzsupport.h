#pragma once

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

namespace kelm::fuzz {

// Some paths use Qt facilities that want an application object (thread pools, file engines,
// the temporary folder); one lives for the whole run. Logging is silenced: every broken input
// logs, and the output would drown libFuzzer's own.
inline void initialiseQt()
{
    static int argc = 1;
    static char name[] = "kelm_fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
}

} // namespace kelm::fuzz

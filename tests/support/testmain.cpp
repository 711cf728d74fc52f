#include <QGuiApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

// Every test program runs inside a QGuiApplication so that event loops, timers,
// network replies and QML work as in the app.
int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("TZ"))
        setenv("TZ", "UTC", 1);
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("kelm-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("kelm_pro"));
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}

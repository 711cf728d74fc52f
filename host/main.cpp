#include "appentry.h"
#include "hostinfo.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibrary>

#include <cstdio>
#include <string>
#include <vector>

using AppEntry = int (*)(int, const char *const *);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral(KELM_COMPANY_NAME));
    QCoreApplication::setApplicationName(QStringLiteral(KELM_PRODUCT_NAME));

    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libapp.so")));
    auto entry = reinterpret_cast<AppEntry>(module.resolve(KELM_APP_ENTRY_SYMBOL));
    if (!entry) {
        std::fprintf(stderr, "kelm_pro: cannot load the application module: %s\n",
                     qPrintable(module.errorString()));
        return 1;
    }

    // Every argument but the program path, as UTF-8.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    std::vector<std::string> utf8;
    for (const QString &a : arguments)
        utf8.push_back(a.toStdString());
    std::vector<const char *> pointers;
    for (const std::string &a : utf8)
        pointers.push_back(a.c_str());
    return entry(int(pointers.size()), pointers.data());
}

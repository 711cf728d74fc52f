#pragma once

// A window for the PIN dialog and the screens that ask for the PIN, over a real parental lock.

#include "core/parental/parentalpin.h"

#include "core/parental/parentaltestsupport.h"
#include "support/qmlharness.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>

namespace kelm::parentaltest {

using namespace Qt::StringLiterals;

inline void typeDigits(test::QmlHarness &h, const QString &digits)
{
    for (QChar c : digits)
        h.key(Qt::Key_0 + (c.unicode() - '0'));
}

inline QString wrongPin()
{
    return defaultParentalPin() == u"0000"_s ? u"1111"_s : u"0000"_s;
}

class ParentalDialogTest : public SettingsStoreTest {
protected:
    test::QmlHarness h;
    QObject *dialog() { return h.find<QObject>(u"pinEntryDialog"_s); }
    bool dialogOpen() { return dialog() && dialog()->property("visible").toBool(); }
    int count(const char *name) { return h.root()->property(name).toInt(); }
    QString focused() const
    {
        QQuickItem *f = h.window()->activeFocusItem();
        return f ? f->objectName() : QString();
    }
    // A picture to <build>/screenshots/ for a look.
    void shoot(const QString &name)
    {
        h.settle(300);
        const QImage shot = h.window()->grabWindow();
        ASSERT_FALSE(shot.isNull());
        const QString dir = QStringLiteral(KELM_BUILD_DIR) + u"/screenshots"_s;
        QDir().mkpath(dir);
        EXPECT_TRUE(shot.save(dir + u"/"_s + name));
    }
};

} // namespace kelm::parentaltest

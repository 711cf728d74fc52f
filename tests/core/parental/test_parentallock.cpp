// The parental lock: the stored form of the PIN, the three settings and the wait after wrong
// PINs.
#include "core/settings/settingskeys.h"
#include "core/parental/parentalnotifier.h"
#include "core/parental/parentalpin.h"

#include "core/parental/parentaltestsupport.h"
#include "support/testclock.h"
#include "support/uistall.h"
#include "support/waitfor.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPasswordDigestor>

#include <QRegularExpression>
#include <QSignalSpy>

using namespace kelm;
using namespace kelm::parentaltest;
using namespace kelm::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
namespace K = kelm::SettingsKeys;

TEST(ParentalPin, TheStoredFormIsASaltedDigestThatOnlyTheRightPinOpens)
{
    const QString a = digestParentalPin(u"1234"_s);
    const QString b = digestParentalPin(u"1234"_s);
    EXPECT_NE(a, b) << "a fresh salt for every PIN";
    for (const QString &stored : {a, b}) {
        EXPECT_FALSE(isPlainPin(stored));
        EXPECT_FALSE(stored.contains(u"1234"_s));
        EXPECT_TRUE(checkEnteredPin(u"1234"_s, stored));
        EXPECT_FALSE(checkEnteredPin(u"1235"_s, stored));
        EXPECT_FALSE(checkEnteredPin(QString(), stored));
    }
    // The same salt gives the same digest: the check recomputes it from what is stored.
    EXPECT_EQ(digestParentalPin(u"0000"_s, "salt-of-16-bytes"), digestParentalPin(u"0000"_s, "salt-of-16-bytes"));
    // The default comes as four plain digits, not as a digest, so the tests below can type it just
    // as they get it.
    EXPECT_EQ(defaultParentalPin().size(), 4);
    EXPECT_TRUE(isPlainPin(defaultParentalPin()));
}

TEST(ParentalPin, PlainAndDamagedStoredValues)
{
    const QString good = digestParentalPin(u"9876"_s);
    // The stored form has four parts joined by '$': scheme, iterations, salt and digest, the last
    // two in Base64. with() changes one part of a copy, so a damaged case differs from the intact
    // value in one place.
    QStringList parts = good.split(u'$');
    const auto with = [&](int index, const QString &part) {
        QStringList p = parts;
        p[index] = part;
        return p.join(u'$');
    };
    struct Case {
        const char *what;
        QString stored;
        QString entered;
        bool opens;
    };
    // The damaged digests are tried with their right PIN, 9876, so the damage alone decides the
    // result. The empty and the five-digit case type exactly what is stored: being equal is not
    // enough when the stored value is no valid PIN.
    const Case cases[] = {
        {"plain PIN, right digits", u"4321"_s, u"4321"_s, true},
        {"plain PIN, wrong digits", u"4321"_s, u"4322"_s, false},
        {"plain PIN, prefix only", u"4321"_s, u"432"_s, false},
        {"empty: opens nothing", QString(), QString(), false},
        {"five digits are no PIN", u"12345"_s, u"12345"_s, false},
        {"unknown scheme", with(0, u"md5"_s), u"9876"_s, false},
        {"iterations not a number", with(1, u"many"_s), u"9876"_s, false},
        {"iterations out of bounds", with(1, u"2000000000"_s), u"9876"_s, false},
        {"iterations far above the default (each check would stall)", with(1, u"1000000"_s), u"9876"_s, false},
        {"salt not Base64", with(2, u"@@@"_s), u"9876"_s, false},
        {"digest cut short", with(3, parts[3].left(10)), u"9876"_s, false},
        {"a part missing", parts.mid(0, 3).join(u'$'), u"9876"_s, false},
        {"intact", good, u"9876"_s, true},
    };
    for (const Case &c : cases) {
        // Usability is checked in one direction here. In "plain PIN, wrong digits" the entry fails
        // although 4321 is a usable stored value, so a failed entry says nothing about the stored
        // form.
        EXPECT_EQ(checkEnteredPin(c.entered, c.stored), c.opens) << c.what;
        // What a restore may store: exactly what some PIN can open.
        if (c.opens)
            EXPECT_TRUE(isUsableStoredPin(c.stored)) << c.what;
    }
    // The iteration count is bounded at both ends: 10 and 1000000 are refused here, while the last
    // test of the file has 100000 accepted.
    for (const QString &unusable : {u"12"_s, u"12345"_s, u"abcd"_s, QString(), with(1, u"1000000"_s), with(1, u"10"_s)})
        EXPECT_FALSE(isUsableStoredPin(unusable)) << unusable.toStdString();
}

TEST(WrongPinDelay, NothingForFourThenGrowingFromTheFifthUpToACeiling)
{
    EXPECT_EQ(wrongPinDelayMs(0), 0);
    EXPECT_EQ(wrongPinDelayMs(4), 0);
    // The wait starts at 30 s and doubles: 30, 60, 120 s for the fifth, sixth and seventh wrong
    // PIN.
    EXPECT_EQ(wrongPinDelayMs(5), 30'000);
    EXPECT_EQ(wrongPinDelayMs(6), 60'000);
    EXPECT_EQ(wrongPinDelayMs(7), 120'000);
    // Plain doubling would give 30'000 times 2^35 at the fortieth, far beyond 32 bits. The loop
    // below compares each count with the next, so a wait that wrapped around or dropped on the way
    // up to the ceiling would show.
    EXPECT_EQ(wrongPinDelayMs(40), 15 * 60'000);
    for (int n = 5; n < 40; ++n)
        EXPECT_LE(wrongPinDelayMs(n), wrongPinDelayMs(n + 1)) << n;
}

using ParentalNotifierTest = SettingsStoreTest;

TEST_F(ParentalNotifierTest, WithoutAStoredPinTheDefaultOpensAndNothingIsWritten)
{
    ParentalNotifier &lock = container->get(parentalProvider);
    EXPECT_EQ(runTask(lock.tryPin(defaultParentalPin())).verdict, PinVerdict::Accepted);
    // The wrong PIN must differ from the default whatever that is: 0000 normally, 1111 if the
    // default is 0000 itself.
    EXPECT_EQ(runTask(lock.tryPin(u"0000"_s == defaultParentalPin() ? u"1111"_s : u"0000"_s)).verdict, PinVerdict::Wrong);
    EXPECT_FALSE(lock.active());
    EXPECT_TRUE(lock.lockedGroups().isEmpty());
    // Queued writes are finished first, so a missing key means that nothing was written and not
    // that a write is still on its way.
    store->waitForWrites();
    EXPECT_FALSE(settings().contains(K::parentalPin).value()) << "the default PIN is stored nowhere";
}

TEST_F(ParentalNotifierTest, APlainStoredPinStillOpensAndIsReplacedByItsDigest)
{
    (void)settings().write(K::parentalPin, u"2468"_s); // as a restored older backup brings it
    ParentalNotifier &lock = container->get(parentalProvider);
    EXPECT_EQ(runTask(lock.tryPin(u"2468"_s)).verdict, PinVerdict::Accepted);
    store->waitForWrites();
    const QString stored = settings().read(K::parentalPin).value();
    EXPECT_FALSE(isPlainPin(stored));
    // Every digest gets a fresh salt, so equal strings prove that the box and the published state
    // hold the same digest. Digesting the PIN once for each would give two different strings. The
    // comparison after reopen() rests on this too.
    EXPECT_EQ(stored, lock.value().pin);

    reopen();
    ParentalNotifier &again = container->get(parentalProvider);
    EXPECT_EQ(again.value().pin, stored) << "a digest is kept as it is";
    EXPECT_EQ(runTask(again.tryPin(u"2468"_s)).verdict, PinVerdict::Accepted);
    EXPECT_EQ(runTask(again.tryPin(defaultParentalPin())).verdict,
              defaultParentalPin() == u"2468"_s ? PinVerdict::Accepted : PinVerdict::Wrong);
}

TEST_F(ParentalNotifierTest, AnUnreadablePinOpensNothingInsteadOfTheDefault)
{
    // The PIN's key gets an integer where a string is expected, so a value is present but cannot
    // be read as a PIN. That must not count as "no PIN stored", which would let the default open
    // the lock. The digits 4826 are refused as well: the number is not turned into text. Three
    // wrong tries stay below the fifth, so the verdict is Wrong and not Wait.
    ASSERT_TRUE(settingsBox().put(K::parentalPin.name, BoxValue(qint64(4826))).result().ok());
    ParentalNotifier &lock = container->get(parentalProvider);
    for (const QString &pin : {defaultParentalPin(), u"4826"_s, QString()})
        EXPECT_EQ(runTask(lock.tryPin(pin)).verdict, PinVerdict::Wrong) << pin.toStdString();
}

TEST_F(ParentalNotifierTest, SettingThePinStoresItsDigestAndRefusesAnythingButFourDigits)
{
    ParentalNotifier &lock = container->get(parentalProvider);
    QSignalSpy published(&lock, &StateHolderBase::changed);
    for (const QString &bad : {u"123"_s, u"12345"_s, u"12a4"_s, QString()})
        EXPECT_FALSE(runTask(lock.setParentalPin(bad)).ok()) << bad.toStdString();
    // A refused PIN publishes nothing, so listeners do not see a change that never took place.
    EXPECT_EQ(published.count(), 0);

    ASSERT_TRUE(runTask(lock.setParentalPin(u"5555"_s)).ok());
    // Counted before the tries below, so the single change belongs to setParentalPin() alone.
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(runTask(lock.tryPin(u"5555"_s)).verdict, PinVerdict::Accepted);
    if (defaultParentalPin() != u"5555"_s)
        EXPECT_EQ(runTask(lock.tryPin(defaultParentalPin())).verdict, PinVerdict::Wrong);
    store->waitForWrites();
    const QString stored = settings().read(K::parentalPin).value();
    EXPECT_FALSE(stored.contains(u"5555"_s));
    EXPECT_TRUE(checkEnteredPin(u"5555"_s, stored));
}

TEST_F(ParentalNotifierTest, LockedGroupsToggleWithoutDuplicatesAndQuickTogglesAllCount)
{
    ParentalNotifier &lock = container->get(parentalProvider);
    // Three toggles before any write completes: each builds on the one before.
    auto a = lock.toggleLockedGroup(u"Adultes"_s);
    auto b = lock.toggleLockedGroup(u"Sport"_s);
    auto c = lock.toggleLockedGroup(u"Adultes"_s);
    auto d = lock.toggleLockedGroup(u"Adultes"_s);
    for (auto *task : {&a, &b, &c, &d})
        ASSERT_TRUE(runTask(std::move(*task)).ok());
    // The list goes from [Adultes] to [Adultes, Sport], then [Sport], then [Sport, Adultes]: a
    // group ticked again goes to the end. If each toggle had started from the empty list, the last
    // one would have left Adultes alone.
    EXPECT_EQ(lock.lockedGroups(), (QStringList{u"Sport"_s, u"Adultes"_s}));
    store->waitForWrites();
    EXPECT_EQ(settings().read(K::lockedGroups).value(), (QStringList{u"Sport"_s, u"Adultes"_s}));

    // Ticking and unticking leaves the list as it was.
    ASSERT_TRUE(runTask(lock.toggleLockedGroup(u"News"_s)).ok());
    ASSERT_TRUE(runTask(lock.toggleLockedGroup(u"News"_s)).ok());
    EXPECT_EQ(lock.lockedGroups(), (QStringList{u"Sport"_s, u"Adultes"_s}));

    reopen();
    // The new container makes a new notifier, so this list comes from the file, its order
    // included.
    EXPECT_EQ(container->get(parentalProvider).lockedGroups(), (QStringList{u"Sport"_s, u"Adultes"_s}));
}

TEST_F(ParentalNotifierTest, WhatIsLocked)
{
    ParentalNotifier &lock = container->get(parentalProvider);
    ASSERT_TRUE(runTask(lock.toggleLockedGroup(u"Adultes"_s)).ok());
    ASSERT_TRUE(runTask(lock.toggleLockedGroup(u"Gone"_s)).ok()); // a group no catalogue has any more
    // A group is locked when it is in the list and the lock is on. The list can be filled while
    // the lock is off and takes effect once it is switched on.
    EXPECT_FALSE(lock.isLocked(u"Adultes"_s)) << "the lock is off";

    ASSERT_TRUE(runTask(lock.setParentalActive(true)).ok());
    EXPECT_TRUE(lock.isLocked(u"Adultes"_s));
    EXPECT_FALSE(lock.isLocked(u"adultes"_s)) << "names compare exactly";
    EXPECT_FALSE(lock.isLocked(u"Sport"_s));

    ASSERT_TRUE(runTask(lock.setParentalActive(false)).ok());
    ASSERT_TRUE(runTask(lock.setParentalActive(true)).ok());
    EXPECT_EQ(lock.lockedGroups(), (QStringList{u"Adultes"_s, u"Gone"_s})) << "switching off keeps the locks";
}

TEST_F(ParentalNotifierTest, AFailedWriteLeavesThePublishedStateAsItWas)
{
    ParentalNotifier &lock = container->get(parentalProvider);
    const ParentalState before = lock.value();
    // The three calls below use up the three failures. Nothing resets the count, and the toggle
    // after them succeeds.
    disk->failWrites = 3;
    EXPECT_FALSE(runTask(lock.setParentalActive(true)).ok());
    EXPECT_FALSE(runTask(lock.toggleLockedGroup(u"Adultes"_s)).ok());
    EXPECT_FALSE(runTask(lock.setParentalPin(u"1357"_s)).ok());
    EXPECT_EQ(lock.value(), before);
    // The next toggle starts from what is published, not from the failed one.
    ASSERT_TRUE(runTask(lock.toggleLockedGroup(u"Sport"_s)).ok());
    // Had the failed toggle left its group behind, the list would be [Adultes, Sport].
    EXPECT_EQ(lock.lockedGroups(), QStringList{u"Sport"_s});
}

TEST(ParentalPinAttempts, FromTheFifthWrongPinEachNextOneWaitsLonger)
{
    TestClock clock;
    StateContainer container; // no box: the lock keeps the default PIN in memory
    // Built directly and not through the provider, so that it runs on the test clock, where time
    // moves when advance() is called. The settings must then be loaded by hand before the first
    // try.
    ParentalNotifier lock(Settings(nullptr), clock);
    lock.loadParentalSettings();
    const QString right = defaultParentalPin();
    const QString wrong = right == u"0000"_s ? u"1111"_s : u"0000"_s;

    for (int i = 1; i <= 4; ++i) {
        const PinAttempt a = runTask(lock.tryPin(wrong));
        EXPECT_EQ(a.verdict, PinVerdict::Wrong) << i;
        EXPECT_EQ(a.waitMs, 0) << i;
    }
    // The fifth try is still compared, hence Wrong and not Wait. The wait it brings applies to the
    // tries after it.
    PinAttempt fifth = runTask(lock.tryPin(wrong));
    EXPECT_EQ(fifth.verdict, PinVerdict::Wrong);
    EXPECT_EQ(fifth.waitMs, 30'000);

    // While waiting even the right PIN is not compared.
    clock.advance(29s);
    // 29 of the 30 seconds have passed, so 1'000 ms remain. This try leaves the series as it was:
    // the next wrong PIN counts as the sixth.
    PinAttempt early = runTask(lock.tryPin(right));
    EXPECT_EQ(early.verdict, PinVerdict::Wait);
    EXPECT_EQ(early.waitMs, 1'000);

    clock.advance(1s);
    EXPECT_EQ(runTask(lock.tryPin(wrong)).waitMs, 60'000) << "the sixth waits twice as long";
    clock.advance(59s);
    EXPECT_EQ(runTask(lock.tryPin(right)).verdict, PinVerdict::Wait);
    // A wait is over at its exact end: 59 s after the sixth wrong PIN the right one is held back,
    // at 60 s it is compared.
    clock.advance(1s);
    EXPECT_EQ(runTask(lock.tryPin(right)).verdict, PinVerdict::Accepted);

    // The right PIN ends the series.
    EXPECT_EQ(lock.waitRemainingMs(), 0);
    // Without the reset this would be the seventh wrong PIN, with a wait of 120'000 ms.
    EXPECT_EQ(runTask(lock.tryPin(wrong)).waitMs, 0);
}

// The series of wrong PINs and its wait survive a restart: a restart no longer gives five
// free tries. A clock set back cannot stretch the wait beyond what the series asks for.
TEST_F(ParentalNotifierTest, TheWrongPinSeriesAndItsWaitSurviveARestart)
{
    // One clock serves all the notifiers, so time runs on across the restarts.
    TestClock clock;
    const QString right = defaultParentalPin();
    const QString wrong = right == u"0000"_s ? u"1111"_s : u"0000"_s;
    {
        // Each notifier that is followed by a reopen() lives in its own block: its settings were
        // built on the store that reopen() destroys, so it has to be gone by then.
        ParentalNotifier lock(settings(), clock);
        lock.loadParentalSettings();
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(runTask(lock.tryPin(wrong)).waitMs, 0) << i;
    }
    reopen();
    {
        ParentalNotifier lock(settings(), clock);
        lock.loadParentalSettings();
        EXPECT_EQ(runTask(lock.tryPin(wrong)).waitMs, 30'000) << "the four before the restart count";
    }
    reopen();
    {
        ParentalNotifier lock(settings(), clock);
        lock.loadParentalSettings();
        // The clock has not moved since the fifth wrong PIN, so the whole wait is still ahead.
        EXPECT_EQ(lock.waitRemainingMs(), 30'000);
        const PinAttempt early = runTask(lock.tryPin(right));
        EXPECT_EQ(early.verdict, PinVerdict::Wait) << "even the right PIN waits";
    }
    // The clock set back a year: the wait is still the series' own, not a year longer.
    clock.advance(-std::chrono::hours(24 * 365));
    reopen();
    {
        ParentalNotifier lock(settings(), clock);
        lock.loadParentalSettings();
        // Taken from the old end of the wait, the rest would be a year and 30 s. It is cut to
        // 30'000, the wait that five wrong PINs ask for.
        EXPECT_EQ(lock.waitRemainingMs(), 30'000);
        // The wait must really run out on the clock that was set back. Cutting the rest at each
        // reading while keeping the old end would still give 30'000 after these 30 s, and so on
        // for a year.
        clock.advance(30s);
        EXPECT_EQ(runTask(lock.tryPin(right)).verdict, PinVerdict::Accepted);
    }
    reopen();
    ParentalNotifier lock(settings(), clock);
    lock.loadParentalSettings();
    // The accepted PIN must have cleared the stored series too, or this would be the sixth wrong
    // PIN and wait 60'000 ms.
    EXPECT_EQ(runTask(lock.tryPin(wrong)).waitMs, 0) << "the right PIN ended the series";
}

// Comparing a PIN costs a digest: it runs on a worker, and the UI thread goes on meanwhile.
TEST_F(ParentalNotifierTest, APinIsComparedOffTheUiThread)
{
    // The costliest digest a stored PIN may ask for.
    const QByteArray salt = "sixteen-byte-slt";
    // Derived here by hand to set the iteration count to 100000. The 32 bytes are the length of a
    // SHA-256 result.
    const QByteArray digest = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "2468", salt, 100000, 32);
    const QString stored = u"pbkdf2-sha256$100000$"_s + QString::fromLatin1(salt.toBase64()) + u'$'
                           + QString::fromLatin1(digest.toBase64());
    // A refused form could be turned down without deriving anything, and the times measured below
    // would then mean nothing.
    ASSERT_TRUE(isUsableStoredPin(stored));
    (void)settings().write(K::parentalPin, stored);
    ParentalNotifier &lock = container->get(parentalProvider);

    // The same check is timed on this thread first, which gives the stall limit a scale that fits
    // the machine.
    QElapsedTimer onThisThread;
    onThisThread.start();
    ASSERT_TRUE(checkEnteredPin(u"2468"_s, stored));
    const qint64 checkMs = onThisThread.elapsed();

    // Starts as a verdict the test does not expect, so Accepted can come from the task alone.
    PinVerdict verdict = PinVerdict::Busy;
    const qint64 stall = longestStallMs([&] { verdict = runTask(lock.tryPin(u"2468"_s)).verdict; });
    EXPECT_EQ(verdict, PinVerdict::Accepted);
    // A check on the UI thread would stall it for about checkMs. The limit is half of that but at
    // least 20 ms: 40 ms for a check of 80 ms, 20 ms for one of 30 ms, so a short hiccup does not
    // fail the test on a fast machine.
    EXPECT_LT(stall, std::max<qint64>(checkMs / 2, 20)) << "a check takes " << checkMs << " ms";

    // One PIN at a time: a second one while the first is compared is not compared.
    auto first = lock.tryPin(u"1111"_s);
    // The second PIN is the right one and still gets Busy, while the first keeps its own verdict.
    // The first task is held in a variable and awaited last, so its comparison is still open when
    // the second try comes.
    EXPECT_EQ(runTask(lock.tryPin(u"2468"_s)).verdict, PinVerdict::Busy);
    EXPECT_EQ(runTask(std::move(first)).verdict, PinVerdict::Wrong);
}

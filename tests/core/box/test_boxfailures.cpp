// What a failing disk and a second process do to a box.
#include "boxtesthelpers.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <QCoroFuture>
#include <QCoroTask>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelm;
using namespace kelm::test;

namespace {

// Tests built on this fixture steer the disk through one shared FailureControl: they set a count
// or a flag on it, call the box, and then compare three views of the result, which are the values
// in memory, the raw bytes of the box file and what a reopened box reads back.
class BoxFailureTest : public BoxStoreFixture {
protected:
    void SetUp() override
    {
        BoxStoreFixture::SetUp();
        m_control = std::make_shared<FailureControl>();
        // Set before a test opens its box, so that the box file is made by this factory. The
        // lambda holds its own shared pointer to the control, which keeps the control alive for as
        // long as the factory exists.
        m_store->setFileFactory([c = m_control] { return std::make_unique<FailingBoxFile>(c); });
    }
    std::shared_ptr<FailureControl> m_control;
};

} // namespace

TEST_F(BoxFailureTest, ReadsNeverWaitForTheDisk)
{
    Box *box = open("slow");
    // While this flag is up neither write completes, so the reads below can only be answered from
    // memory. They already give the newer value 2 for "a", although the put of 1 has not reached
    // the disk either.
    m_control->holdWrites = true;
    BoxWrite first = box->put("a", 1);
    BoxWrite second = box->putAll({{BoxKey("a"), BoxValue(2)}, {BoxKey(0), BoxValue("x")}});
    EXPECT_FALSE(first.isFinished());
    EXPECT_EQ(box->get("a").value().toInt(), 2);
    EXPECT_EQ(box->get(0).value().toText(), QStringLiteral("x"));
    EXPECT_EQ(box->length().value(), 2);
    EXPECT_EQ(fileOf("slow").size(), 0);
    m_control->holdWrites = false;
    EXPECT_TRUE(first.result().ok());
    EXPECT_TRUE(second.result().ok());
    box->waitForWrites();
    // The frame with "a" = 1 was superseded by the one with "a" = 2, which makes one obsolete
    // frame. Key 0 was written once and adds none.
    EXPECT_EQ(box->obsoleteFrameCount(), 1);
}

TEST_F(BoxFailureTest, FailedAppendIsCutBackAndItsChangesUndone)
{
    Box *box = open("b");
    ASSERT_TRUE(box->putAll({{BoxKey("a"), BoxValue(1)}, {BoxKey("b"), BoxValue(2)}}).result().ok());
    box->waitForWrites();
    const QByteArray before = fileOf("b");

    m_control->failWrites = 1;
    m_control->partialBytes = 7; // half a frame reaches the disk
    // One overwrite, one new text key and one new integer key in a single call: the undo has to
    // put an old value back for "a" and take "new" and 5 out of the index altogether.
    BoxWrite failed = box->putAll({{BoxKey("a"), BoxValue(10)}, {BoxKey("new"), BoxValue(3)}, {BoxKey(5), BoxValue(4)}});
    ASSERT_FALSE(failed.result().ok());
    EXPECT_EQ(failed.result().errorMessage(), QStringLiteral("No space left on device"));
    // The error is known once the future has finished, but the undo in memory is a separate step.
    // Waiting here gets it applied before the reads below.
    box->waitForWrites();
    EXPECT_EQ(box->get("a").value().toInt(), 1);
    EXPECT_EQ(box->get("b").value().toInt(), 2);
    EXPECT_FALSE(box->containsKey("new").value());
    EXPECT_FALSE(box->containsKey(5).value());
    EXPECT_EQ(box->length().value(), 2);
    EXPECT_EQ(fileOf("b"), before); // truncated, not just seeked past

    // The next write appends right after the good frames.
    ASSERT_TRUE(box->put("c", 3).result().ok());
    // Reopening proves where "c" went. Had the 7 partial bytes stayed in front of it, the open
    // would have stopped at them and cut "c" off, leaving two entries instead of three.
    restart();
    box = open("b");
    EXPECT_EQ(box->length().value(), 3);
    EXPECT_EQ(box->get("a").value().toInt(), 1);
    EXPECT_EQ(box->get("c").value().toInt(), 3);
}

TEST_F(BoxFailureTest, RollbackIsAppliedByTheEventLoopWithoutWaiting)
{
    Box *box = open("loop");
    m_control->failWrites = 1;
    BoxWrite failed = box->put("k", 1);
    // Blocks until the write has failed, but runs no events on this thread, so the rollback may
    // still be waiting to be delivered.
    failed.waitForFinished();
    // One pass of the event loop is enough to apply the rollback; waitForWrites is deliberately
    // absent, since a user interface would not call it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->containsKey("k").value());
}

TEST_F(BoxFailureTest, AnAwaitingCoroutineResumesWithTheRollbackAlreadyVisible)
{
    Box *box = open("awaited");
    ASSERT_TRUE(box->put("k", 1).result().ok());
    m_control->failWrites = 1;
    // The box comes in as a parameter, which the coroutine keeps in its own frame. A capture would
    // live in the lambda object instead and would have to outlive the suspended coroutine.
    auto flow = [](Box *box) -> QCoro::Task<std::pair<bool, qint64>> {
        BoxWrite write = box->put("k", 2);
        Result<void> written = co_await write;
        // Nothing stands between the resumption and this read. A 2 here would mean the coroutine
        // was resumed before its failed put had been undone.
        co_return std::make_pair(written.ok(), box->get("k").value().toInt());
    };
    const auto [ok, value] = QCoro::waitFor(flow(box));
    EXPECT_FALSE(ok);
    EXPECT_EQ(value, 1);
}

TEST_F(BoxFailureTest, ALaterCallThatChangedTheKeyAgainWins)
{
    Box *box = open("later");
    ASSERT_TRUE(box->putAll({{BoxKey("a"), BoxValue(1)}, {BoxKey("b"), BoxValue(1)}}).result().ok());
    // The count covers one write, so the putAll fails and the put queued after it goes through.
    m_control->failWrites = 1;
    BoxWrite failed = box->putAll({{BoxKey("a"), BoxValue(2)}, {BoxKey("b"), BoxValue(2)}});
    BoxWrite later = box->put("a", 3); // queued behind the failing one
    EXPECT_FALSE(failed.result().ok());
    EXPECT_TRUE(later.result().ok());
    box->waitForWrites();
    // The undo works key by key. "b" still holds the failed call's 2 and goes back to 1, while "a"
    // has since been set to 3 by a call that succeeded, and undoing it would lose that value.
    EXPECT_EQ(box->get("a").value().toInt(), 3);
    EXPECT_EQ(box->get("b").value().toInt(), 1);
    restart();
    box = open("later");
    EXPECT_EQ(box->get("a").value().toInt(), 3);
    EXPECT_EQ(box->get("b").value().toInt(), 1);
}

// With two failures in a row, the second call's previous value was itself never stored. In "put
// then put", undoing 3 must not stop at 2: both calls failed, so "a" has to end at 1, the value in
// the file.
TEST_F(BoxFailureTest, ConsecutiveFailuresFallBackToWhatTheDiskHolds)
{
    struct Case {
        const char *name;
        std::function<void(Box *)> calls; // two calls, both fail
    };
    const Case cases[] = {
        {"put then put", [](Box *b) { (void)b->put("a", 2); (void)b->put("a", 3); }},
        {"put then delete", [](Box *b) { (void)b->put("a", 2); (void)b->remove("a"); }},
        {"delete then put", [](Box *b) { (void)b->remove("a"); (void)b->put("a", 3); }},
        {"put then clear", [](Box *b) { (void)b->put("a", 2); (void)b->clear(); }},
        {"clear then put", [](Box *b) { (void)b->clear(); (void)b->put("a", 3); }},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A box of its own for each case, twice0 to twice4, so that nothing carries over from the
        // case before.
        Box *box = open(QStringLiteral("twice%1").arg(n++));
        // "z" is left alone by the puts and deletes but goes with a clear, so checking it shows
        // whether a failed clear brings back entries that the other call did not name.
        ASSERT_TRUE(box->putAll({{BoxKey("a"), BoxValue(1)}, {BoxKey("z"), BoxValue(9)}}).result().ok());
        box->waitForWrites();
        m_control->failWrites = 2;
        m_control->failTruncates = 0;
        // A clear fails through its truncation; a failed append truncates as well.
        if (QString(c.name).contains("clear"))
            m_control->failTruncates = 2;
        c.calls(box);
        box->waitForWrites();
        // Counts that were not used up have to go: the next round's first putAll runs before they
        // are set again and would fail on a leftover.
        m_control->failWrites = 0;
        m_control->failTruncates = 0;
        EXPECT_EQ(box->get("a").value().toInt(), 1);
        EXPECT_EQ(box->get("z").value().toInt(), 9);
        EXPECT_EQ(box->length().value(), 2);
    }
}

TEST_F(BoxFailureTest, FailedDeleteAndClearRestoreTheEntries)
{
    Box *box = open("restore");
    ASSERT_TRUE(box->addAll({BoxValue("x"), BoxValue("y"), BoxValue("z")}).second.result().ok());
    // A delete is appended to the file as a frame of its own, so it fails through the same counter
    // as a put.
    m_control->failWrites = 1;
    EXPECT_FALSE(box->remove(1).result().ok());
    box->waitForWrites();
    EXPECT_EQ(box->get(1).value().toText(), QStringLiteral("y"));

    m_control->failTruncates = 1;
    QFuture<Result<int>> cleared = box->clear();
    EXPECT_FALSE(cleared.result().ok());
    box->waitForWrites();
    EXPECT_EQ(box->length().value(), 3);
    // The three values were added under keys 0, 1 and 2, so the next key is 3. Had the counter
    // stayed where the clear put it, this add would have been given key 0, which is taken again.
    EXPECT_EQ(box->add("w").first, 3); // the counter came back too
}

TEST_F(BoxFailureTest, ALargeFailedCallIsUndoneWholeAndInOrder)
{
    Box *box = open("large");
    std::vector<std::pair<BoxKey, BoxValue>> original;
    // The even keys from 0 to 9998 make 5000 entries, each holding its own key as the value.
    for (int i = 0; i < 10000; i += 2)
        original.emplace_back(BoxKey(i), BoxValue(i));
    ASSERT_TRUE(box->putAll(original).result().ok());

    std::vector<std::pair<BoxKey, BoxValue>> failing;
    // Descending odd keys, 5000 of them, each falling between two existing entries. Undoing them
    // means removing every second entry of the index without disturbing its order.
    for (int i = 9999; i >= 1; i -= 2) // new keys between the old ones
        failing.emplace_back(BoxKey(i), BoxValue(-i));
    for (int i = 0; i < 10000; i += 100) // and overwrites
        failing.emplace_back(BoxKey(i), BoxValue(-i));
    m_control->failWrites = 1;
    EXPECT_FALSE(box->putAll(std::move(failing)).result().ok());
    box->waitForWrites();
    // Comparing whole vectors checks order as well as content: a leftover odd key, a negative
    // value or two swapped entries would each make them differ.
    EXPECT_EQ(box->toMap().value(), original);

    m_control->failTruncates = 1;
    EXPECT_FALSE(box->clear().result().ok());
    box->waitForWrites();
    EXPECT_EQ(box->toMap().value(), original);
}

TEST_F(BoxFailureTest, CompactionAfterAFailedWriteCopiesTheRightBytes)
{
    Box *box = open("offsets");
    ASSERT_TRUE(box->put("keep", QStringLiteral("precious")).result().ok());
    m_control->failWrites = 1;
    // Part of the failed frame reaches the file and has to be cut off, so the frames that follow
    // start where the failed one started.
    m_control->partialBytes = 15;
    EXPECT_FALSE(box->put("keep", QStringLiteral("lost value, never on disk")).result().ok());
    // These 62 puts leave 61 obsolete frames, enough to start a compaction. It copies live frames
    // by their remembered positions, so "keep" must point at its first frame again and not at the
    // one that failed.
    for (int i = 0; i <= 61; ++i)
        (void)box->put("churn", i);
    box->waitForWrites();
    EXPECT_EQ(box->obsoleteFrameCount(), 0); // compacted
    restart();
    box = open("offsets");
    EXPECT_EQ(box->get("keep").value().toText(), QStringLiteral("precious"));
    EXPECT_EQ(box->get("churn").value().toInt(), 61);
}

TEST_F(BoxFailureTest, ACompactionThatCannotReadLeavesTheBoxFileAsItWas)
{
    Box *box = open("eof");
    // 61 frames for one key, 60 of them obsolete: one short of what starts a compaction. The put
    // of 61 below is the one that tips it over.
    for (int i = 0; i <= 60; ++i)
        (void)box->put("k", i);
    box->waitForWrites();
    // Compaction has to read the live frames back from the box file, so failing reads stop it
    // while appends go on working.
    m_control->readsHitEof = true;
    LogCapture log;
    ASSERT_TRUE(box->put("k", 61).result().ok()); // the write itself stands
    box->waitForWrites();
    m_control->readsHitEof = false;
    EXPECT_TRUE(log.contains("Could not compact box: Unexpected EOF."));
    // All 62 frames are still there at 20 bytes each: 4 for the length, 3 for the key "k", 9 for
    // the number and 4 for the checksum.
    EXPECT_EQ(fileOf("eof").size(), 62 * 20);
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/eof.kboxc"));
    EXPECT_EQ(box->obsoleteFrameCount(), 61);

    // The next write retries and succeeds.
    ASSERT_TRUE(box->put("k", 62).result().ok());
    box->waitForWrites();
    // After the retry the single live frame is left, so the file shrinks from 63 frames to 20
    // bytes.
    EXPECT_EQ(fileOf("eof").size(), 20);
    restart();
    EXPECT_EQ(open("eof")->get("k").value().toInt(), 62);
}

TEST_F(BoxFailureTest, PutAllOfAWholeCatalogueGoesToTheFileInMebibyteParts)
{
    Box *box = open("catalogue");
    const auto catalogue = [](int count, int textLength) {
        std::vector<BoxValue> values;
        for (int i = 0; i < count; ++i)
            values.emplace_back(QStringLiteral("item %1 ").arg(i).leftJustified(textLength, u'x'));
        return values;
    };
    int writesBefore = m_control->writes;
    auto [keys, written] = box->addAll(catalogue(20000, 10));
    ASSERT_TRUE(written.result().ok());
    box->waitForWrites();
    // A frame with an integer key and a text takes 18 bytes plus the text. Here that is 28 or 29
    // bytes, about 570,000 for the whole call and well below 1,048,576.
    EXPECT_EQ(m_control->writes - writesBefore, 1) << "a call below a mebibyte is one write";
    EXPECT_EQ(keys.size(), 20000u);

    // About 4.4 MB: written in parts while the rest is encoded, never held whole.
    writesBefore = m_control->writes;
    auto [more, moreWritten] = box->addAll(catalogue(30000, 140));
    ASSERT_TRUE(moreWritten.result().ok());
    box->waitForWrites();
    const int writes = m_control->writes - writesBefore;
    // With texts of 140 characters each frame takes 158 bytes, so 30000 of them come to 4,740,000
    // bytes, about four and a half mebibytes. The range leaves room for where exactly one part
    // ends and the next begins.
    EXPECT_GE(writes, 4);
    EXPECT_LE(writes, 6);
    restart();
    box = open("catalogue");
    ASSERT_EQ(box->length().value(), 50000);
    EXPECT_EQ(box->get(19999).value().toText(), QStringLiteral("item 19999 "));
    // The second call went on at key 20000, so key 49999 holds its last value, number 29999.
    EXPECT_EQ(box->get(49999).value().toText(), QStringLiteral("item 29999 ").leftJustified(140, u'x'));
}

TEST_F(BoxFailureTest, APutAllWhoseLaterPartFailsIsUndoneWhole)
{
    Box *box = open("parts");
    ASSERT_TRUE(box->put("a", 1).result().ok());
    box->waitForWrites();
    const QByteArray before = fileOf("parts");

    std::vector<BoxValue> values;
    for (int i = 0; i < 30000; ++i)
        values.emplace_back(QString(140, u'p'));
    // The two counters work in sequence: passWrites lets that many writes through first, and then
    // failWrites applies.
    m_control->passWrites = 2; // two parts reach the disk, the third fails half-way
    m_control->failWrites = 1;
    m_control->partialBytes = 1000;
    auto [keys, written] = box->addAll(std::move(values));
    EXPECT_EQ(keys.size(), 30000u) << "the keys are given at once";
    ASSERT_FALSE(written.result().ok());
    box->waitForWrites();
    EXPECT_EQ(box->length().value(), 1);
    // The cut goes back to where the call began, not to where the failing part began. Otherwise a
    // reopen would find two parts' worth of entries from a call that was reported as failed.
    EXPECT_EQ(fileOf("parts"), before) << "the parts already written are cut off again";

    ASSERT_TRUE(box->put("b", 2).result().ok());
    restart();
    box = open("parts");
    EXPECT_EQ(box->length().value(), 2);
    EXPECT_EQ(box->get("b").value().toInt(), 2);
}

TEST_F(BoxStoreFixture, PutAllMergesUnorderedNewKeysIntoTheIndex)
{
    Box *box = open("merge");
    std::vector<std::pair<BoxKey, BoxValue>> first;
    // Even keys from 0 to 398, 200 entries, already in ascending order.
    for (int i = 0; i < 400; i += 2)
        first.emplace_back(BoxKey(i), BoxValue(i));
    (void)box->putAll(first);
    std::vector<std::pair<BoxKey, BoxValue>> second;
    for (int i = 399; i >= 1; i -= 2) // new keys, descending, interleaving the old ones
        second.emplace_back(BoxKey(i), BoxValue(i));
    // Key 3 appears twice in this call, first with 3 and now with -3. The later one must win and
    // must not add a second index entry.
    second.emplace_back(BoxKey(3), BoxValue(-3)); // a repeat inside the same call
    second.emplace_back(BoxKey("t"), BoxValue(0));
    (void)box->putAll(second);
    const auto keys = box->keys().value();
    // 200 even keys, 200 odd ones and the text key "t". The repeated 3 does not count, and "t"
    // sorts behind the integers, so position i holds key i below 400.
    ASSERT_EQ(keys.size(), 401u);
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ(keys[i].toInt(), i);
    EXPECT_EQ(box->get(3).value().toInt(), -3);
    box->waitForWrites();
    restart();
    box = open("merge");
    EXPECT_EQ(box->length().value(), 401);
    EXPECT_EQ(box->get(3).value().toInt(), -3);
}

// ---- lock ------------------------------------------------------------------------------

namespace {

// Runs in a forked child: only async-signal-safe calls, no Qt.
int childTryLock(const char *path)
{
    // The child opens the file itself because flock belongs to the open file description. A
    // descriptor inherited through fork would share the parent's lock and could not conflict with
    // it.
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return 2;
    // LOCK_NB makes a held lock come back as EWOULDBLOCK; without it the child would wait, and the
    // parent would wait for the child in turn.
    const int r = ::flock(fd, LOCK_EX | LOCK_NB);
    // The exit code tells the cases apart: 0 the lock was free, 1 another holder has it, 3 flock
    // failed for some other reason. A file that could not be opened gives 2.
    return r == 0 ? 0 : (errno == EWOULDBLOCK ? 1 : 3);
}

int runChild(const QByteArray &lockPath)
{
    const pid_t pid = ::fork();
    // _exit ends the child at once, without the exit handlers and buffered output it copied from
    // the test process.
    if (pid == 0)
        ::_exit(childTryLock(lockPath.constData()));
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so -1 stands for it and matches none of the
    // expected values.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(BoxStoreFixture, AnotherProcessCannotTakeTheLockOfAnOpenBox)
{
    Box *box = open("locked");
    ASSERT_TRUE(box);
    const QByteArray lockPath = QFile::encodeName(m_folder + "/locked.lock");
    EXPECT_EQ(runChild(lockPath), 1); // would block: held by this process

    ASSERT_TRUE(box->close().ok());
    // The child opens without creating, so the file has to exist again; otherwise it would report
    // 2 and say nothing about the lock.
    writeFileBytes(m_folder + "/locked.lock", QByteArray()); // the close removed it
    EXPECT_EQ(runChild(lockPath), 0);
}

TEST_F(BoxStoreFixture, OpenFailsWhileAnotherProcessHoldsTheLock)
{
    Box *box = open("held");
    ASSERT_TRUE(box->put("k", 1).result().ok());
    ASSERT_TRUE(box->close().ok());
    writeFileBytes(m_folder + "/held.lock", QByteArray());
    const QByteArray lockPath = QFile::encodeName(m_folder + "/held.lock");

    // Two pipes put the processes in step without sleeping: the child reports on "ready" once it
    // has tried the lock, and keeps holding it until a byte arrives on "release".
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(lockPath.constData(), O_WRONLY);
        const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char locked = 0;
    // Blocks until the child has reported, so the open below cannot run before the lock is taken.
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');

    Result<Box *> refused = m_store->open("held");
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.errorMessage().contains("another process")) << refused.errorMessage().toStdString();
    EXPECT_FALSE(m_store->isOpen("held"));
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/held.lock")); // not ours to delete

    (void)!::write(release[1], "x", 1);
    // The child's lock ends with its process. Waiting for its exit before the next open keeps that
    // open from still finding the lock held.
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);

    box = open("held");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->get("k").value().toInt(), 1);
}

// The same folder and the same box name through a second store: being in one process is no reason
// to let two stores append to one file.
TEST_F(BoxStoreFixture, ASecondStoreInThisProcessIsRefusedToo)
{
    ASSERT_TRUE(open("shared"));
    BoxStore second;
    second.initialise(m_folder);
    EXPECT_FALSE(second.open("shared").ok());
}

TEST_F(BoxFailureTest, WatchersHearOfEveryChangeAndOfAFailedWriteUndone)
{
    Box *box = open("watched");
    QObject context;
    std::vector<std::vector<BoxKey>> heard;
    box->watch(&context, [&](const std::vector<BoxKey> &keys) { heard.push_back(keys); });

    (void)box->putAll({{BoxKey("a"), BoxValue(1)}, {BoxKey(7), BoxValue(2)}});
    (void)box->remove("a");
    (void)box->remove("absent"); // nothing changes, nothing is told
    (void)box->clear();
    // Three and not four, since the delete of an absent key is silent. The count is checked before
    // waiting for the writes, so watchers are told when memory changes.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], (std::vector<BoxKey>{BoxKey("a"), BoxKey(7)}));
    EXPECT_EQ(heard[1], (std::vector<BoxKey>{BoxKey("a")}));
    // "a" had already been deleted, so the clear names just the entry it really removed.
    EXPECT_EQ(heard[2], (std::vector<BoxKey>{BoxKey(7)}));

    box->waitForWrites();
    m_control->failWrites = 1;
    (void)box->put("b", 3);
    box->waitForWrites(); // the failure comes back and the put is undone
    // The failed put is heard twice, once when "b" appears and once when it is taken back, which
    // makes five with the three before.
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[4], (std::vector<BoxKey>{BoxKey("b")}));
    EXPECT_FALSE(box->containsKey("b").value());

    {
        QObject shortLived;
        box->watch(&shortLived, [&](const std::vector<BoxKey> &) { heard.clear(); });
    }
    (void)box->put("c", 4);
    // The first watcher adds one entry for "c". Had the second one outlived its context, it would
    // have emptied the list on that same change.
    EXPECT_EQ(heard.size(), 6u) << "a watcher ends with its context";
}

TEST_F(BoxFailureTest, AFailedClearThenAFailedPutAllFallBackToWhatTheDiskHolds)
{
    Box *box = open("refill");
    ASSERT_TRUE(box->putAll({{BoxKey("a"), BoxValue(1)}, {BoxKey("b"), BoxValue(2)}}).result().ok());
    box->waitForWrites();

    m_control->holdWrites = true; // the next calls queue up behind this one
    (void)box->put("x", 0);
    m_control->failTruncates = 1;
    QFuture<Result<int>> cleared = box->clear();
    // Into the box the clear has just emptied: a put-all that is undone without one undo record
    // per entry. Its "a" must fall back to the value the failed clear left on disk.
    m_control->passWrites = 1;
    // In queue order the put of "x" uses up the one pass, the clear fails on its truncation, and
    // this failure then hits the putAll.
    m_control->failWrites = 1;
    BoxWrite refilled = box->putAll({{BoxKey("a"), BoxValue(10)}, {BoxKey("z"), BoxValue(5)}});
    m_control->holdWrites = false;
    EXPECT_FALSE(cleared.result().ok());
    EXPECT_FALSE(refilled.result().ok());
    box->waitForWrites();

    EXPECT_EQ(box->get("a").value().toInt(), 1);
    EXPECT_EQ(box->get("b").value().toInt(), 2);
    EXPECT_TRUE(box->containsKey("x").value());
    EXPECT_FALSE(box->containsKey("z").value());
    restart();
    box = open("refill");
    // "a", "b" and "x": the write of "x" succeeded before the clear, so the failed clear has to
    // bring it back along with the two older entries.
    EXPECT_EQ(box->length().value(), 3);
    EXPECT_EQ(box->get("a").value().toInt(), 1);
}

// A replace writes the new entries whole beside the box file, then swaps the files in one
// rename: the file holds exactly the new frames. Should the new file not be written, the old
// entries come back in memory and stay on disk, and the half-written file goes.
TEST_F(BoxFailureTest, ReplaceAllSwapsTheWholeFileOrLeavesItAsItWas)
{
    Box *box = open("accounts");
    ASSERT_TRUE(box->addAll({BoxValue("old 0"), BoxValue("old 1"), BoxValue("old 2")}).second.result().ok());
    box->waitForWrites();
    const QByteArray before = fileOf("accounts");

    // Holding the write gives the test time to see the new entries in memory before the failure
    // takes them away.
    m_control->holdWrites = true;
    m_control->failWrites = 1;
    m_control->partialBytes = 5;
    BoxWrite failed = box->replaceAll({BoxValue("new 0"), BoxValue("new 1")});
    EXPECT_EQ(box->length().value(), 2) << "in memory at once";
    EXPECT_EQ(box->get(0).value().toText(), QStringLiteral("new 0"));
    m_control->holdWrites = false;
    EXPECT_FALSE(failed.result().ok());
    box->waitForWrites();
    EXPECT_EQ(box->length().value(), 3);
    EXPECT_EQ(box->get(2).value().toText(), QStringLiteral("old 2"));
    // The last key in use is 2 again. Had the counter stayed at the failed replacement's 1, the
    // next add would have overwritten "old 2".
    EXPECT_EQ(box->autoIncrement(), 2);
    EXPECT_EQ(fileOf("accounts"), before);
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("/accounts.kboxc")));

    ASSERT_TRUE(box->replaceAll({BoxValue("new 0"), BoxValue("new 1")}).result().ok());
    box->waitForWrites();
    // Exactly the frames an add-all into an empty box writes.
    Box *reference = open("reference");
    ASSERT_TRUE(reference->addAll({BoxValue("new 0"), BoxValue("new 1")}).second.result().ok());
    reference->waitForWrites();
    EXPECT_EQ(fileOf("accounts"), fileOf("reference"));
    EXPECT_EQ(box->autoIncrement(), 1);
    // The old frames went with the old file, so the three replaced entries do not count as
    // obsolete.
    EXPECT_EQ(box->obsoleteFrameCount(), 0);
    // Later writes go on at the end of the new file.
    ASSERT_TRUE(box->add(BoxValue("new 2")).second.result().ok());
    // One add and one overwrite after the swap: both must land in the file that now carries the
    // box's name, or the reopen below would not see them.
    ASSERT_TRUE(box->put(0, BoxValue("new 0 again")).result().ok());
    restart();
    box = open("accounts");
    EXPECT_EQ(box->length().value(), 3);
    EXPECT_EQ(box->get(0).value().toText(), QStringLiteral("new 0 again"));
    EXPECT_EQ(box->get(2).value().toText(), QStringLiteral("new 2"));
}

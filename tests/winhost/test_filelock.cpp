// The Windows half of the box lock.

#include "core/box/filelockplatform.h"
#include "harness.h"
#include "support.h"

using namespace kelm::filelock;

HOST_TEST(filelock, oneHolderAtATimeAndFreeAgainAfterRelease)
{
    hosttest::TempFolder folder;
    const std::filesystem::path path(folder.file(L"settingsbox.lock"));

    // Held until the release below, so the second attempt meets a lock that is really taken. Busy
    // has to come with invalidHandle, which leaves the caller nothing to release.
    const Attempt first = acquire(path);
    REQUIRE(first.outcome == Outcome::Locked);
    CHECK(first.handle != invalidHandle);

    // The lock belongs to the open file: a second opener in this very process is refused.
    const Attempt second = acquire(path);
    CHECK(second.outcome == Outcome::Busy);
    CHECK(second.handle == invalidHandle);

    release(first.handle);
    const Attempt third = acquire(path);
    CHECK(third.outcome == Outcome::Locked);
    release(third.handle);
    release(invalidHandle); // ignored
}

HOST_TEST(filelock, aFolderThatDoesntExistIsAnOpenFailureWithTheSystemsReason)
{
    hosttest::TempFolder folder;
    // The lock's parent folder is missing, not just the file. This has to differ from Busy:
    // waiting for another holder wouldn't help.
    const Attempt attempt = acquire(std::filesystem::path(folder.file(L"missing\\box.lock")));
    CHECK(attempt.outcome == Outcome::OpenFailed);
    CHECK(attempt.handle == invalidHandle);
    CHECK(!attempt.reason.empty());
}

HOST_TEST(filelock, namesBeyondAsciiWork)
{
    hosttest::TempFolder folder;
    // A Latin and a Chinese letter together, which a conversion to a narrow Western code page
    // would lose.
    const std::filesystem::path path(folder.file(L"storage_profile_\u00e9\u9891.lock"));
    const Attempt attempt = acquire(path);
    CHECK(attempt.outcome == Outcome::Locked);
    // Looked up by the wide name while the lock is held, to show that the file on disk really
    // bears it.
    CHECK(GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES);
    release(attempt.handle);
}

/*
 * Tests saves that replace a file by way of a temporary one beside it, and what builds on them:
 * snapshots, previous versions, removal of leftovers and swaps that a journal can finish. The work
 * is done on real files in the fixture's folder, and the outcome is judged by bytes, permissions
 * and the folder's listing. Calls of fsync and link pass through wrappers that share two globals:
 * syncedPaths logs the syncs, and linkFailures queues errors. Both outlive a test, so a test that
 * uses them must clear them. Save turns an outcome into text, which AsUnprivilegedUser can carry
 * back from a child process.
 */
#include "common/DurableFile.h"

#include "tests/catalogue/CatalogueTestSupport.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// The durable-file code calls fsync and link through these (the test is
// linked with --wrap), so that the test sees every sync and can make a link
// fail the way a file system or a rival process would.
extern "C" int __real_fsync(int fd);
// With --wrap the linker sends calls of link to __wrap_link and resolves __real_link to the
// library's function, so these names must keep their exact prefixes.
extern "C" int __real_link(const char* from, const char* to);

namespace {

// What each fsync was called on, as the paths of the descriptors.
std::vector<std::string> syncedPaths;
// errno values the next link calls fail with, first to last.
std::vector<int> linkFailures;

} // namespace

extern "C" int __wrap_fsync(int fd)
{
    // The path is the one the descriptor has at the time of the sync, so a temporary file is
    // logged under its temporary name even if it is renamed later.
    char path[PATH_MAX] = {};
    // readlink adds no terminator and returns the length, or -1 on failure. A failure is logged as
    // an empty path, so there is still one entry for each sync.
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    syncedPaths.emplace_back(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return __real_fsync(fd);
}

extern "C" int __wrap_link(const char* from, const char* to)
{
    if (!linkFailures.empty()) {
        // Each queued value fails one call and is then dropped: with two queued, the third call
        // reaches the real link.
        errno = linkFailures.front();
        linkFailures.erase(linkFailures.begin());
        return -1;
    }
    return __real_link(from, to);
}

namespace {

const std::string kOld = "old contents\r\n";
// The lengths matter to the size limits below: 14 bytes in kOld and 44 in kNew.
const std::string kNew = "the new contents, longer than the old ones\r\n";

class DurableFileTest : public ::testing::Test
{
protected:
    std::string File(const std::string& name) const { return folder.File(name); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        return folder.Write(name, bytes);
    }

    std::vector<std::string> Listing() const
    {
        // The listing includes names that start with a dot, so temporary files show up. It is
        // sorted because directory_iterator gives no fixed order.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder;
    // A reference into folder, so folder has to be declared first.
    const fs::path& dir = folder.Path();
};

unsigned ModeOf(const std::string& file)
{
    struct stat info = {};
    // The mask drops the file type bits. stat follows links, and a file that cannot be looked up
    // gives 0.
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// What a save gives: "saved", or the reason it failed.
std::string Save(const std::string& file, WhenFolderRefuses fallback = WhenFolderRefuses::Fail)
{
    std::string reason;
    if (SaveFileDurably(file.c_str(), kNew.data(), kNew.size(), fallback, &reason))
        return "saved";
    return reason;
}

// Runs save in a child process that, when the tests run as root (whom
// permissions do not bind), first becomes an unprivileged user; returns what
// save returned.
std::string AsUnprivilegedUser(const std::function<std::string()>& save)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    // The save runs in a copy of the process: of what it does in memory, only the text sent
    // through the pipe comes back, while its changes to files are seen by the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The group goes first, since a process that has given up root may no longer change it.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            _exit(3);
        const std::string result = save();
        const bool written =
            ::write(channel[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        // _exit leaves without running destructors or flushing output buffers copied from the
        // parent, so the child cannot clean up the test's folder or print things twice.
        _exit(written ? 0 : 4);
    }
    ::close(channel[1]);
    std::string result;
    char chunk[256];
    ssize_t got = 0;
    // The loop ends when no write end of the pipe is open, which is why the parent closed its own
    // first. Reading before waitpid also keeps a child with a long text from blocking on a full
    // pipe.
    while ((got = ::read(channel[0], chunk, sizeof chunk)) > 0)
        result.append(chunk, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Catches exit code 3 from failing to change user, 4 from a short write, and a child ended by
    // a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not drop privileges";
    return result;
}

} // namespace

TEST_F(DurableFileTest, ReplacesTheFileKeepingItsPermissionsAndLinks)
{
    const std::string real = Write("real.dat", kOld);
    // 0640 is not what a plain create gives under the usual masks, so finding it later shows that
    // the mode was carried over.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink("real.dat", dir / "link.dat");

    EXPECT_EQ(Save(File("link.dat")), "saved");
    EXPECT_TRUE(fs::is_symlink(dir / "link.dat"));
    EXPECT_EQ(ReadBytes(real), kNew);
    EXPECT_EQ(ModeOf(real), 0640u);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"link.dat", "real.dat"}));

    // A new file gets the permissions a plain create gives it.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(Save(File("new.dat")), "saved");
    ::umask(mask);
    EXPECT_EQ(ReadBytes(File("new.dat")), kNew);
    // 0666 without the masked bits 022 is 0644. Setting the mask in the test makes this hold
    // whatever mask the run started with.
    EXPECT_EQ(ModeOf(File("new.dat")), 0644u);
}

TEST_F(DurableFileTest, NothingCommittedLeavesNothingBehind)
{
    const std::string file = Write("file.dat", kOld);
    {
        DurableFile save(file.c_str());
        ASSERT_TRUE(save.IsOpen());
        save.Write(kNew.data(), kNew.size());
        // The old file and the temporary one. Leaving the block without a Commit has to remove the
        // second.
        EXPECT_EQ(Listing().size(), 2u);
    }
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_EQ(Listing(), std::vector<std::string>{"file.dat"});
}

TEST_F(DurableFileTest, AWriteThatFailsPartWayKeepsTheOldFile)
{
    const std::string file = Write("file.dat", kOld);
    std::string inPlace;
    std::string replaced;
    {
        // The limit of 10 bytes stops the 44 of kNew part way. The folder does take new files
        // here, so both settings must end alike: WriteInPlace is for a folder that refuses, not
        // for a write that fails.
        const FileSizeLimit limit(10);
        inPlace = Save(file, WhenFolderRefuses::WriteInPlace);
        replaced = Save(file);
    }

    EXPECT_EQ(inPlace, "File too large");
    EXPECT_EQ(replaced, "File too large");
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_EQ(Listing(), std::vector<std::string>{"file.dat"});
}

TEST_F(DurableFileTest, PlacesThatCannotTakeTheFileSayWhy)
{
    fs::create_directory(dir / "folder");
    // Opening a FIFO for writing waits for a reader, so a save that opened it without a look at
    // its type could hang.
    ASSERT_EQ(::mkfifo(File("pipe").c_str(), 0600), 0);
    const struct
    {
        std::string path;
        std::string reason;
    } cases[] = {
        {File("folder"), "Is a directory"},
        {File("pipe"), "Not a regular file"},
        {File("no folder/file.dat"), "No such file or directory"},
        {"", "No such file or directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Save(c.path), c.reason) << c.path;
        EXPECT_EQ(Save(c.path, WhenFolderRefuses::WriteInPlace), c.reason) << c.path;
    }
    std::string reason;
    // A null path is refused with the same reason as an empty one.
    EXPECT_FALSE(SaveFileDurably(nullptr, kNew.data(), kNew.size(), WhenFolderRefuses::Fail, &reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"folder", "pipe"}));
}

TEST_F(DurableFileTest, AFolderThatTakesNoNewFileIsWrittenInPlaceOnlyWhenAsked)
{
    const std::string file = Write("file.dat", kOld);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    // Without write permission on the folder no file can be created or renamed in it, yet the file
    // itself, at 0666, stays open to any user. That leaves writing in place as the only way.
    ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);

    EXPECT_EQ(AsUnprivilegedUser([&] { return Save(file); }), "Permission denied");
    EXPECT_EQ(ReadBytes(file), kOld);

    // A write that fails part way (here past 20 bytes, as a full disk would)
    // puts the old bytes back instead of leaving the file cut short.
    EXPECT_EQ(AsUnprivilegedUser([&] {
                  // The limit has to lie between the two lengths: 20 bytes stop the 44 new ones
                  // but leave room for the 14 old ones, which are put back while the limit still
                  // holds.
                  const FileSizeLimit limit(20);
                  return Save(file, WhenFolderRefuses::WriteInPlace);
              }),
              "File too large");
    EXPECT_EQ(ReadBytes(file), kOld);

    EXPECT_EQ(AsUnprivilegedUser([&] { return Save(file, WhenFolderRefuses::WriteInPlace); }), "saved");
    EXPECT_EQ(ReadBytes(file), kNew);
    EXPECT_EQ(ModeOf(file), 0666u);

    // A shorter save is cut to its length once written.
    EXPECT_EQ(AsUnprivilegedUser([&] {
                  std::string reason;
                  // 5 bytes go over a file of 44, so without the cut the last 39 bytes of kNew
                  // would follow them.
                  return SaveFileDurably(file.c_str(), "short", 5, WhenFolderRefuses::WriteInPlace, &reason)
                             ? "saved"
                             : reason;
              }),
              "saved");
    EXPECT_EQ(ReadBytes(file), "short");

    // With no file to write in place, there is nothing to fall back on.
    EXPECT_EQ(AsUnprivilegedUser([&] { return Save(File("other.dat"), WhenFolderRefuses::WriteInPlace); }),
              "Permission denied");
    EXPECT_EQ(Listing(), std::vector<std::string>{"file.dat"});
}

TEST_F(DurableFileTest, AReadOnlyFileStaysEvenInAnOpenFolder)
{
    const std::string file = Write("file.dat", kOld);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    // Anyone may rename a file over another in this folder, so the refusal has to come from the
    // mode of the file itself, 0444.
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    for (const WhenFolderRefuses fallback : {WhenFolderRefuses::Fail, WhenFolderRefuses::WriteInPlace})
        EXPECT_EQ(AsUnprivilegedUser([&] { return Save(file, fallback); }), "Permission denied");
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_EQ(Listing(), std::vector<std::string>{"file.dat"});
}

TEST_F(DurableFileTest, ASnapshotUndoesASaveOrLeavesItWhenDropped)
{
    const std::string file = Write("file.dat", kOld);
    fs::create_symlink("file.dat", dir / "link.dat");
    {
        // Through the link, as a save goes: the file it names comes back.
        FileSnapshot before(File("link.dat").c_str());
        ASSERT_EQ(Save(File("link.dat")), "saved");
        // The snapshot was given the link, but the bytes go back to file.dat and the link stays a
        // link.
        EXPECT_TRUE(before.Restore());
    }
    EXPECT_EQ(ReadBytes(file), kOld);
    EXPECT_TRUE(fs::is_symlink(dir / "link.dat"));
    {
        FileSnapshot before(file.c_str());
        ASSERT_EQ(Save(file), "saved");
    }
    // The snapshot went without a Restore, so the save stands.
    EXPECT_EQ(ReadBytes(file), kNew);
    {
        // A file that was not there is not there again.
        FileSnapshot before(File("absent.dat").c_str());
        ASSERT_EQ(Save(File("absent.dat")), "saved");
        EXPECT_TRUE(before.Restore());
    }
    EXPECT_EQ(Listing(), (std::vector<std::string>{"file.dat", "link.dat"}));
}

TEST_F(DurableFileTest, TheTemporaryFileIsPrivateUntilItTakesTheFilesPlace)
{
    const std::string file = Write("file.dat", kOld);
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    DurableFile save(file.c_str());
    ASSERT_TRUE(save.IsOpen());
    save.Write(kNew.data(), kNew.size());
    const std::vector<std::string> names = Listing();
    ASSERT_EQ(names.size(), 2u);
    // Of the two names, the one that is not file.dat is the temporary file.
    const std::string temporary = names[0] == "file.dat" ? names[1] : names[0];
    // The file being replaced is 0644, but the new bytes stay closed to other users until Commit,
    // which brings the old mode with it.
    EXPECT_EQ(ModeOf(File(temporary)), 0600u) << temporary;
    ASSERT_TRUE(save.Commit());
    EXPECT_EQ(ModeOf(file), 0644u);
}

TEST_F(DurableFileTest, TheLastSyncOfACommitIsTheFolders)
{
    const std::string file = Write("file.dat", kOld);
    // Saves of earlier tests in the same process may have left entries.
    syncedPaths.clear();
    ASSERT_EQ(Save(file), "saved");
    // The file's bytes first, then the folder that holds its new name: a
    // crash after the commit finds the new file under the name.
    ASSERT_GE(syncedPaths.size(), 2u);
    // The logged paths have their links resolved, so the folder's path is made canonical before
    // comparing.
    EXPECT_EQ(syncedPaths.back(), fs::canonical(dir).string());
    // rfind with position 0 tests for a prefix. The temporary name in the log shows that the bytes
    // were synced before the rename.
    EXPECT_EQ(syncedPaths[syncedPaths.size() - 2].rfind(fs::canonical(dir).string() + "/.file.dat.", 0), 0u)
        << syncedPaths[syncedPaths.size() - 2];
}

// Every way a snapshot may find its file, undone or dropped: the folder is
// left exactly as the undo or the save made it, with no name of its own.
TEST_F(DurableFileTest, ASnapshotPutsBackExactlyWhatWasThereAndLeavesNothing)
{
    enum class Start
    {
        NoSave,
        Save,
        FailedSave,
        Absent,
        DanglingLink,
        LinkFails,
        NameTaken,
    };
    const struct
    {
        const char* name;
        Start start;
    } cases[] = {
        {"no save", Start::NoSave},
        {"save", Start::Save},
        {"failed save", Start::FailedSave},
        {"file absent", Start::Absent},
        {"dangling link", Start::DanglingLink},
        {"link made to fail", Start::LinkFails},
        {"snapshot name taken", Start::NameTaken},
    };
    for (const auto& c : cases) {
        for (const bool restore : {true, false}) {
            const std::string context = std::string(c.name) + (restore ? ", restored" : ", dropped");
            for (const auto& entry : fs::directory_iterator(dir))
                fs::remove(entry.path());
            // The file that receives the bytes: file.dat itself, or real.dat when file.dat is a
            // link to it.
            std::string saved = File("file.dat");
            if (c.start == Start::DanglingLink) {
                fs::create_symlink("real.dat", dir / "file.dat");
                saved = File("real.dat");
            } else if (c.start != Start::Absent) {
                Write("file.dat", kOld);
                ASSERT_EQ(::chmod(File("file.dat").c_str(), 0640), 0);
            }
            const std::vector<std::string> listingBefore = Listing();
            const std::string bytesBefore = ReadBytes(saved);
            const unsigned modeBefore = ModeOf(saved);
            if (c.start == Start::LinkFails)
                linkFailures = {EPERM};
            // EEXIST stands for a rival that holds the name. Two in the queue make the snapshot
            // try at least three times if it is to get a link.
            if (c.start == Start::NameTaken)
                linkFailures = {EEXIST, EEXIST};

            std::vector<std::string> listingAfterSave;
            std::string bytesAfterSave;
            {
                FileSnapshot snapshot(File("file.dat").c_str());
                // Taking the snapshot has to use up the queued errors, or the save that follows
                // could meet them instead.
                EXPECT_TRUE(linkFailures.empty()) << context;
                if (c.start == Start::FailedSave) {
                    const FileSizeLimit limit(10);
                    EXPECT_EQ(Save(File("file.dat")), "File too large") << context;
                } else if (c.start != Start::NoSave) {
                    EXPECT_EQ(Save(File("file.dat")), "saved") << context;
                }
                // The kept bytes are beside the file while the snapshot lives.
                EXPECT_LE(Listing().size(), listingBefore.size() + 2) << context;
                if (restore) {
                    EXPECT_TRUE(snapshot.Restore()) << context;
                } else {
                    listingAfterSave = Listing();
                    bytesAfterSave = ReadBytes(saved);
                }
            }
            // A failed expectation does not stop the test, so errors left in the queue are dropped
            // before the next round.
            linkFailures.clear();
            if (restore) {
                EXPECT_EQ(Listing(), listingBefore) << context;
                EXPECT_EQ(ReadBytes(saved), bytesBefore) << context;
                // For a file that was absent, both modes are 0, so this holds only if Restore took
                // the saved file away again.
                EXPECT_EQ(ModeOf(saved), modeBefore) << context;
            } else {
                // Dropped: the save stays, and only the kept name goes.
                std::vector<std::string> expected = listingBefore;
                // In these two cases the save made a file that was not there. With the dangling
                // link the folder goes from file.dat alone to file.dat and real.dat.
                if (c.start == Start::Absent || c.start == Start::DanglingLink)
                    expected.push_back(fs::path(saved).filename().string());
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(Listing(), expected) << context;
                const bool changed = c.start != Start::NoSave && c.start != Start::FailedSave;
                EXPECT_EQ(ReadBytes(saved), changed ? kNew : kOld) << context;
            }
            // Whether restored or dropped, the link must not have been replaced by a plain file.
            if (c.start == Start::DanglingLink) {
                EXPECT_TRUE(fs::is_symlink(dir / "file.dat")) << context;
            }
        }
    }
}

TEST_F(DurableFileTest, LeftoversFromBeforeTheLockAreRemoved)
{
    // Another process's number, alive or not: under the lock only the age counts.
    const std::string other = std::to_string(::getppid());
    const std::string mine = std::to_string(::getpid());
    Write("file.dat", kOld);
    // Only the first two are leftovers to remove. The others differ in one point each: this
    // process's own number, a kept name of another form, another file's name, something after
    // .tmp, or no leading dot.
    for (const std::string& name : std::vector<std::string>{
             ".file.dat." + other + "-3.tmp", ".file.dat." + other + "-0.kept",
             ".file.dat." + mine + "-1.tmp", ".file.dat.kept-AbC123", ".other.dat." + other + "-1.tmp",
             ".file.dat." + other + "-1.tmp.mine", "file.dat." + other + "-1.tmp"})
        Write(name, "x");
    timespec takenAt = {};
    ::clock_gettime(CLOCK_REALTIME, &takenAt);
    // Written after the lock was taken: not an earlier run's.
    const timespec later[2] = {{takenAt.tv_sec + 5, 0}, {takenAt.tv_sec + 5, 0}};
    Write(".file.dat." + other + "-4.tmp", "x");
    // Five seconds past takenAt puts the file clearly after the lock, however coarse the file
    // system's times are.
    ASSERT_EQ(::utimensat(AT_FDCWD, File(".file.dat." + other + "-4.tmp").c_str(), later, 0), 0);

    RemoveLeftovers(File("file.dat").c_str(), takenAt);

    // Nine files were written and two go, which leaves these seven.
    std::vector<std::string> expected = {
        ".file.dat." + mine + "-1.tmp",   ".file.dat." + other + "-4.tmp",      ".file.dat.kept-AbC123",
        ".other.dat." + other + "-1.tmp", ".file.dat." + other + "-1.tmp.mine", "file.dat",
        "file.dat." + other + "-1.tmp"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(), expected);
}

TEST_F(DurableFileTest, APreviousVersionOutlivesTheNextSave)
{
    const std::string file = Write("a.dat", kOld);
    const std::string previous = File("a.dat.previous");
    ASSERT_TRUE(KeepAsPrevious(file.c_str(), previous.c_str()));
    ASSERT_EQ(Save(file), "saved");
    // The save gave the name a.dat to a new file. Had it written over the old one, a previous
    // version that is a second link to it would have changed too.
    EXPECT_EQ(ReadBytes(previous), kOld);
    EXPECT_EQ(ReadBytes(file), kNew);
    // Kept again while unchanged: still two names, nothing left beside them.
    ASSERT_TRUE(KeepAsPrevious(file.c_str(), previous.c_str()));
    // Renaming one link of a file over another link of the same file does nothing and leaves both
    // names. A keep that links and then renames could so leave a stray name on the second call,
    // which the listing would show.
    ASSERT_TRUE(KeepAsPrevious(file.c_str(), previous.c_str()));
    EXPECT_EQ(ReadBytes(previous), kNew);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"a.dat", "a.dat.previous"}));
}

TEST_F(DurableFileTest, PairsSwapBackAndForthAndAKilledSwapEndsWhole)
{
    const std::string a = File("a"), aPrevious = File("a.p"), b = File("b"), bPrevious = File("b.p");
    const std::string journal = File("journal");
    const std::vector<std::pair<std::string, std::string>> pairs = {{a, aPrevious}, {b, bPrevious}};
    const auto contents = [&] {
        return ReadBytes(a) + "," + ReadBytes(aPrevious) + "," + ReadBytes(b) + "," + ReadBytes(bPrevious);
    };
    const auto start = [&] {
        // The digit tells the versions apart: 1 is current and 0 is previous, so contents() gives
        // a1,a0,b1,b0 before a swap.
        Write("a", "a1");
        Write("a.p", "a0");
        Write("b", "b1");
        Write("b.p", "b0");
    };
    const std::vector<std::string> clean = {"a", "a.p", "b", "b.p"};

    start();
    ASSERT_TRUE(SwapFilePairs(pairs, journal.c_str()));
    EXPECT_EQ(contents(), "a0,a1,b0,b1");
    ASSERT_TRUE(SwapFilePairs(pairs, journal.c_str()));
    EXPECT_EQ(contents(), "a1,a0,b1,b0");
    EXPECT_EQ(Listing(), clean);

    // Where a kill may leave the files, and what the next start makes of it.
    const auto link = [](const std::string& from, const std::string& to) {
        // This call goes through __wrap_link as well, so linkFailures has to be empty here.
        ASSERT_EQ(::link(from.c_str(), to.c_str()), 0);
    };
    const auto move = [](const std::string& from, const std::string& to) {
        ASSERT_EQ(::rename(from.c_str(), to.c_str()), 0);
    };
    const struct
    {
        // The journal's first line. While linking, nothing has moved and the swap is undone; once
        // swapping, the links are all made and the swap is carried to its end.
        const char* phase;
        std::function<void()> leave;
        const char* after;
    } kills[] = {
        {"linking", [&] { link(a, a + ".swapping"); }, "a1,a0,b1,b0"},
        {"swapping",
         [&] {
             // Both current files have their second name but no rename has happened, so both pairs
             // are still to be swapped.
             link(a, a + ".swapping");
             link(b, b + ".swapping");
         },
         "a0,a1,b0,b1"},
        {"swapping",
         [&] {
             link(a, a + ".swapping");
             // Now a holds a0, a.p is gone, and a1 is reachable only as a.swapping. Removing that
             // name as a leftover would lose it.
             move(aPrevious, a);
             link(b, b + ".swapping");
         },
         "a0,a1,b0,b1"},
        {"swapping",
         [&] {
             link(a, a + ".swapping");
             move(aPrevious, a);
             // Pair a is finished and pair b is half way, so each pair has to be judged by its own
             // files: swapping a again would turn it back to a1,a0.
             move(a + ".swapping", aPrevious);
             link(b, b + ".swapping");
             move(bPrevious, b);
         },
         "a0,a1,b0,b1"},
    };
    for (const auto& kill : kills) {
        start();
        kill.leave();
        // One path on each line after the phase, the current file before its previous one.
        Write("journal",
              std::string(kill.phase) + "\n" + a + "\n" + aPrevious + "\n" + b + "\n" + bPrevious + "\n");
        FinishFileSwaps(journal.c_str());
        EXPECT_EQ(contents(), kill.after) << kill.phase;
        EXPECT_EQ(Listing(), clean);
        // The listing has shown the journal gone, so a second start finds nothing to do and must
        // not swap the pairs back.
        FinishFileSwaps(journal.c_str());
        EXPECT_EQ(contents(), kill.after);
    }
}

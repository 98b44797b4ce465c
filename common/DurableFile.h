#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

// What a save does when the file's folder takes no new file (no write
// permission on the folder) although the file itself may be written.
enum class WhenFolderRefuses
{
    // The save fails and the file stays as it was.
    Fail,
    // The file is written in place: the new bytes go over the old ones, then
    // the file is cut to the new length and synced. A write that fails part
    // way puts the old bytes back; only a crash in the middle of it can leave
    // a mix, never an empty file.
    WriteInPlace,
};

// Replaces the contents of a file so that, whatever happens, the file holds
// either its old bytes or all of the new ones. The new bytes go to a temporary
// file in the same folder (readable by its owner only until it takes the
// file's place), reach the disk, and then take the file's place in one
// rename; a symbolic link is followed, even one whose file does not exist yet,
// so the file it names is written and the link stays; a replaced file keeps
// its permission bits. Anything that fails removes the temporary file, leaves
// the old file untouched and keeps the reason.
//
// A file that exists must be a regular file its user may write: a read-only
// file is not replaced even where its folder would let it be.
class DurableFile final
{
public:
    explicit DurableFile(const char* path, WhenFolderRefuses fallback = WhenFolderRefuses::Fail);
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;
    // Without a successful Commit, discards everything written (an in-place
    // write gets its old bytes back).
    ~DurableFile();

    // False when there is nowhere to write; Failure says why.
    bool IsOpen() const { return fd_ >= 0; }

    // Appends bytes. A failure is kept and makes Commit fail; later writes do
    // nothing.
    void Write(const char* bytes, std::size_t size);

    // Puts the written bytes in the file's place, on the disk. False, with the
    // old file as it was, when any step failed, here or before.
    bool Commit();

    // Why the save failed, as the system words it ("Permission denied"); empty
    // while nothing has failed.
    std::string Failure() const;

private:
    // Opens a new temporary file beside the target; 0, or why it could not.
    int OpenTemporary();
    // Opens the target itself to be written over, if it is still the file
    // with this identity, and keeps its bytes to put back.
    void OpenInPlace(dev_t device, ino_t inode);
    void Fail(int error);
    void Discard();
    bool PutOldBytesBack();

    std::string target_;
    // Where target_ is, with its final "/"; empty for the working folder.
    std::string folder_;
    std::string temporary_;
    int fd_ = -1;
    // The errno of the first failure, or one of the codes of its own; 0
    // while all is well.
    int error_ = 0;
    // Bytes written and already handed to the disk, and written since.
    std::size_t synced_ = 0;
    std::size_t unsynced_ = 0;
    bool inPlace_ = false;
    // What an in-place write overwrites, put back when it fails.
    std::string oldBytes_;
    mode_t mode_ = 0;
};

// Saves size bytes as the whole contents of path through a DurableFile. On
// failure returns false and, when reason is given, stores why there.
bool SaveFileDurably(const char* path, const char* bytes, std::size_t size,
                     WhenFolderRefuses fallback = WhenFolderRefuses::Fail, std::string* reason = nullptr);

// Keeps what a file holds now so that a later save of it can be undone: the
// old bytes stay reachable under a second name beside the file (a hard link
// where the file system has them, else a copy with the same permissions)
// until the snapshot is restored or dropped. A save replaces the file by a
// rename, so the link keeps the old contents without copying them.
class FileSnapshot final
{
public:
    explicit FileSnapshot(const char* path);
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;
    // Drops the kept bytes.
    ~FileSnapshot();

    // Puts the file back as it was when the snapshot was taken; a file that
    // did not exist then is removed, a file no save replaced is left alone.
    // False only when the file changed and could not be put back.
    bool Restore();
    // Forgets the kept bytes at once, leaving the file as it is now.
    void Drop();

private:
    std::string target_;
    std::string kept_; // empty when nothing is kept
    bool existed_ = false;
    // The file's identity when the snapshot was taken: a save gives the name
    // a new file, so the same one means that nothing was saved.
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// Removes what saves and snapshots of path left beside it when their process
// ended without cleaning up (a kill, a power cut): only names of their own
// pattern, of another process, last written before takenAt. Call it only
// while holding the working folder's lock (FolderLock), taken at takenAt: no
// other program then writes there, so what is older is an earlier run's.
// Whether a process number is still in use proves nothing here: across
// process namespaces, or machines sharing a folder, it may be another's.
void RemoveLeftovers(const char* path, const timespec& takenAt);

// Makes previous hold, durably, what path holds now, so that a later save of
// path leaves its old bytes there: a second name of the same file where the
// file system has hard links (a save replaces path by a rename and leaves
// that file alone), else a copy. An absent path gives an empty previous.
bool KeepAsPrevious(const char* path, const char* previous, std::string* reason = nullptr);

// Swaps each file of pairs (first) with its partner (second), all of them as
// one step, across a kill or a power cut: journal, written first, says what
// is under way, and FinishFileSwaps, run before the files are read again,
// completes a swap it finds begun or drops one that had not yet moved a file.
// Every file of a pair must exist. False, with every file as it was, when
// the swap could not begin; reason says why.
bool SwapFilePairs(const std::vector<std::pair<std::string, std::string>>& pairs, const char* journal,
                   std::string* reason = nullptr);
// Completes or drops what a killed SwapFilePairs left under journal.
void FinishFileSwaps(const char* journal);

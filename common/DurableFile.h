#pragma once

#include <cstddef>
#include <string>

// What a save does when the file's folder takes no new file (no write
// permission on the folder) although the file itself may be written.
enum class WhenFolderRefuses
{
    // The save fails and the file stays as it was.
    Fail,
    // The file is cut to zero length and written in place, as a plain
    // create-or-truncate would: the save goes through, but a write that fails
    // part way leaves a shortened file.
    WriteInPlace,
};

// Replaces the contents of a file so that, whatever happens, the file holds
// either its old bytes or all of the new ones. The new bytes go to a temporary
// file in the same folder, reach the disk, and then take the file's place in
// one rename; a symbolic link is followed, so the file it names is replaced
// and the link stays; a replaced file keeps its permission bits. Anything that
// fails removes the temporary file, leaves the old file untouched and keeps
// the reason.
//
// A file that exists must be a regular file its user may write: a read-only
// file is not replaced even where its folder would let it be.
class DurableFile final
{
public:
    explicit DurableFile(const char* path, WhenFolderRefuses fallback = WhenFolderRefuses::Fail);
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;
    // Without a successful Commit, discards everything written.
    ~DurableFile();

    // False when there is nowhere to write; Failure says why.
    bool IsOpen() const { return fd_ >= 0; }

    // Appends bytes. A failure is kept and makes Commit fail; later writes do
    // nothing.
    void Write(const char* bytes, std::size_t size);

    // Puts the written bytes in the file's place, on the disk. False, with the
    // old file as it was (except after an in-place write), when any step
    // failed, here or before.
    bool Commit();

    // Why the save failed, as the system words it ("Permission denied"); empty
    // while nothing has failed.
    std::string Failure() const;

private:
    void Fail(int error);
    void Discard();

    std::string target_;
    // Where target_ is, with its final "/"; empty for the working folder.
    std::string folder_;
    std::string temporary_;
    int fd_ = -1;
    // The errno of the first failure, or kNotRegular; 0 while all is well.
    int error_ = 0;
    // Bytes written and already handed to the disk, and written since.
    std::size_t synced_ = 0;
    std::size_t unsynced_ = 0;
    bool inPlace_ = false;
    bool keepMode_ = false;
    unsigned mode_ = 0;
};

// Saves size bytes as the whole contents of path through a DurableFile. On
// failure returns false and, when reason is given, stores why there.
bool SaveFileDurably(const char* path, const char* bytes, std::size_t size,
                     WhenFolderRefuses fallback = WhenFolderRefuses::Fail, std::string* reason = nullptr);

// Keeps what a file holds now so that a later save of it can be undone: the
// old bytes stay reachable under a second name beside the file (a hard link
// where the file system has them, else a copy) until the snapshot is restored
// or dropped. A save replaces the file by a rename, so the link keeps the old
// contents without copying them.
class FileSnapshot final
{
public:
    explicit FileSnapshot(const char* path);
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;
    // Drops the kept bytes.
    ~FileSnapshot();

    // Puts the file back as it was when the snapshot was taken; a file that
    // did not exist then is removed. False when it could not be done.
    bool Restore();

private:
    std::string target_;
    std::string kept_; // empty when nothing is kept
    bool existed_ = false;
    bool usable_ = false;
};

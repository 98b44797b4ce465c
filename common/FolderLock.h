#pragma once

#include <ctime>

// The lock that keeps a working folder to one program: an flock on a file in
// the folder, which the system releases when the process ends, however it
// ends, so that a crash never leaves the folder locked. The holder writes its
// process number in the file, for a second start to name it.
class FolderLock final
{
public:
    // Tries once to take the lock on path, made if missing.
    explicit FolderLock(const char* path);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    // Another process holds it.
    bool HeldByOther() const { return heldByOther_; }
    // The process number the holder wrote; 0 when it wrote none (yet).
    long Holder() const { return holder_; }
    // Why the lock could not be taken when no other process holds it (errno).
    int Error() const { return error_; }
    // When it was taken: whatever an earlier run left in the folder is older.
    const timespec& TakenAt() const { return takenAt_; }

private:
    int fd_ = -1;
    bool heldByOther_ = false;
    long holder_ = 0;
    int error_ = 0;
    timespec takenAt_ = {};
};

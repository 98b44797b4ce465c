/*
 * Makes one attempt at an exclusive flock in the constructor, without waiting for another holder,
 * and keeps the winning descriptor open in fd_ until the destructor closes it, which gives the
 * lock up.
 */
#include "common/FolderLock.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FolderLock::FolderLock(const char* path)
{
    // No O_TRUNC here: the holder's number must survive a second start opening the file.
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    int locked = 0;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        error_ = errno;
        heldByOther_ = error_ == EWOULDBLOCK;
        if (heldByOther_) {
            char text[32] = {};
            const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
            if (got > 0)
                holder_ = std::strtol(text, nullptr, 10);
        }
        ::close(fd);
        return;
    }
    fd_ = fd;
    ::clock_gettime(CLOCK_REALTIME, &takenAt_);
    holder_ = static_cast<long>(::getpid());
    // The number is only for a second start to name: a failed write leaves
    // the lock as good.
    const std::string text = std::to_string(holder_) + "\n";
    // A failed pwrite sets error_ although the lock is held, so go by Held(), not Error().
    if (::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, text.data(), text.size(), 0) < 0)
        error_ = errno;
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

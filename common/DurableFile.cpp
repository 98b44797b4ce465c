#include "common/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// Stands for a failure that has no errno of its own.
constexpr int kNotRegular = -1;

// How many written bytes are handed to the disk at a time, before Commit.
constexpr std::size_t kWriteBehind = std::size_t{1} << 20;

int OpenRetrying(const char* path, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The file a save replaces: the file a symbolic link names rather than the
// link, so that saving through a link keeps the link. A path that does not
// resolve (no file yet, a dangling link) is taken as given.
std::string ResolvedTarget(const char* path)
{
    std::string target = path;
    if (char* resolved = ::realpath(path, nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    return target;
}

// Makes the rename itself durable. The file is in place by then: a folder
// that cannot be synced (some file systems refuse it) does not undo the save.
void SyncFolder(const std::string& folder)
{
    const int fd = OpenRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    static_cast<void>(::fsync(fd));
    ::close(fd);
}

std::string FolderOf(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
}

} // namespace

DurableFile::DurableFile(const char* path, WhenFolderRefuses fallback)
{
    if (path == nullptr || *path == '\0') {
        Fail(ENOENT);
        return;
    }
    target_ = ResolvedTarget(path);

    struct stat existing = {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            Fail(EISDIR);
            return;
        }
        // A device or a pipe is not replaced by a plain file.
        if (!S_ISREG(existing.st_mode)) {
            Fail(kNotRegular);
            return;
        }
        // Asked with the effective ids, which the writes will use.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
            Fail(errno);
            return;
        }
        keepMode_ = true;
        mode_ = existing.st_mode & 07777;
    }

    // A name no other save, in this process or another, picks at the same time.
    static std::atomic<unsigned> counter{0};
    folder_ = FolderOf(target_);
    const std::string stem =
        folder_ + "." + target_.substr(folder_.size()) + "." + std::to_string(::getpid());
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temporary_ = stem + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
        fd_ = OpenRetrying(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            return;
        error = errno;
    }
    temporary_.clear();

    if (fallback == WhenFolderRefuses::WriteInPlace && exists && (error == EACCES || error == EPERM)) {
        fd_ = OpenRetrying(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ >= 0) {
            inPlace_ = true;
            return;
        }
        error = errno;
    }
    Fail(error);
}

DurableFile::~DurableFile()
{
    Discard();
}

void DurableFile::Write(const char* bytes, std::size_t size)
{
    if (fd_ < 0 || error_ != 0)
        return;
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
            return;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        unsynced_ += static_cast<std::size_t>(written);
    }
#if defined(__linux__)
    // Starts writing what is there to the disk while the caller makes the
    // next bytes, so that the sync in Commit finds little left to wait for.
    // Only a hint: a failure here shows again in that sync.
    if (unsynced_ >= kWriteBehind) {
        static_cast<void>(::sync_file_range(fd_, static_cast<off_t>(synced_), static_cast<off_t>(unsynced_),
                                            SYNC_FILE_RANGE_WRITE));
        synced_ += unsynced_;
        unsynced_ = 0;
    }
#endif
}

bool DurableFile::Commit()
{
    if (fd_ < 0) {
        if (error_ == 0)
            Fail(EBADF);
        return false;
    }
    if (error_ != 0) {
        Discard();
        return false;
    }
    // The new file gets the old one's permissions before anyone can see it
    // under the old name. Failing that, it keeps those of a new file, as a
    // plain create would have given it.
    if (keepMode_ && !inPlace_)
        static_cast<void>(::fchmod(fd_, static_cast<mode_t>(mode_)));
    // Without this, a crash soon after the rename can leave an empty file in
    // place of both the old and the new contents.
    if (::fsync(fd_) != 0) {
        Fail(errno);
        Discard();
        return false;
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        Fail(errno);
        Discard();
        return false;
    }
    if (inPlace_)
        return true;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        Fail(errno);
        Discard();
        return false;
    }
    temporary_.clear();
    SyncFolder(folder_);
    return true;
}

std::string DurableFile::Failure() const
{
    if (error_ == 0)
        return std::string();
    if (error_ == kNotRegular)
        return "Not a regular file";
    return std::strerror(error_);
}

void DurableFile::Fail(int error)
{
    if (error_ == 0)
        error_ = error;
}

void DurableFile::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool SaveFileDurably(const char* path, const char* bytes, std::size_t size, WhenFolderRefuses fallback,
                     std::string* reason)
{
    DurableFile file(path, fallback);
    file.Write(bytes, size);
    if (file.Commit())
        return true;
    if (reason != nullptr)
        *reason = file.Failure();
    return false;
}

FileSnapshot::FileSnapshot(const char* path)
{
    if (path == nullptr || *path == '\0')
        return;
    target_ = ResolvedTarget(path);
    struct stat existing = {};
    if (::stat(target_.c_str(), &existing) != 0) {
        // Nothing to keep; restoring means removing what a save creates.
        usable_ = errno == ENOENT;
        return;
    }
    if (!S_ISREG(existing.st_mode))
        return;
    existed_ = true;

    std::string name = FolderOf(target_) + "." + target_.substr(FolderOf(target_).size()) + ".kept-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return;
    ::close(fd);
    // mkstemp chose a free name; the link takes its place.
    ::unlink(name.c_str());
    if (::link(target_.c_str(), name.c_str()) != 0) {
        std::ifstream in(target_, std::ios::binary);
        std::ofstream out(name, std::ios::binary | std::ios::trunc);
        if (existing.st_size > 0)
            out << in.rdbuf();
        out.close();
        if (!in || !out) {
            ::unlink(name.c_str());
            return;
        }
    }
    kept_ = name;
    usable_ = true;
}

FileSnapshot::~FileSnapshot()
{
    if (!kept_.empty())
        ::unlink(kept_.c_str());
}

bool FileSnapshot::Restore()
{
    if (!usable_)
        return false;
    if (!existed_)
        return ::unlink(target_.c_str()) == 0 || errno == ENOENT;
    if (::rename(kept_.c_str(), target_.c_str()) != 0)
        return false;
    kept_.clear();
    SyncFolder(FolderOf(target_));
    return true;
}

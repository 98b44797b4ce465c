#include "common/DurableFile.h"

#include "common/InputFile.h"
#include "common/OpenRetrying.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Stand for failures that have no errno of their own.
constexpr int kNotRegular = -1;
constexpr int kReplaced = -2;

// How many written bytes are handed to the disk at a time, before Commit.
constexpr std::size_t kWriteBehind = std::size_t{1} << 20;
// As many links as the system itself follows before it gives up.
constexpr int kMaxLinks = 40;

constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr std::string_view kKeptSuffix = ".kept";

bool WriteAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string FolderOf(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
}

// The file a save writes: the file a symbolic link names rather than the
// link, so that saving through a link keeps the link. A link whose file does
// not exist yet names the file the save creates. A loop of links is left as
// it is, and the save then fails on it.
std::string ResolvedTarget(const char* path)
{
    std::string target = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info = {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return target;
        std::string next(PATH_MAX, '\0');
        const ssize_t length = ::readlink(target.c_str(), next.data(), next.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= next.size())
            return target;
        next.resize(static_cast<std::size_t>(length));
        target = next.front() == '/' ? next : FolderOf(target) + next;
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

// The permissions a plain create gives a new file: 0666 less the umask, read
// without changing it where the system tells it.
mode_t NewFileMode()
{
    if (InputFile status("/proc/self/status"); status.IsOpen()) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && status.ReadLine(line, sizeof line))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        if (found)
            return static_cast<mode_t>(0666 & ~mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

// Numbers the names of temporary and kept files, so that no two saves of one
// process pick the same; the process id in the name keeps processes apart and
// tells, after a crash, whose file it was.
std::string UniqueName(const std::string& target, std::string_view suffix)
{
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(target);
    return folder + "." + target.substr(folder.size()) + "." + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + std::string(suffix);
}

// Copies the file open at from into the new file open at to, with the mode
// given, and brings it to the disk.
bool CopyInto(int from, int to, mode_t mode)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!WriteAll(to, buffer, static_cast<std::size_t>(got)))
            return false;
    }
    return ::fchmod(to, mode) == 0 && ::fsync(to) == 0;
}

// The process id in a name left by a save or a snapshot of the file called
// base: ".<base>.<pid>-<n>.tmp" or ".<base>.<pid>-<n>.kept"; 0 for any other.
pid_t LeftoverOwner(std::string_view name, std::string_view base)
{
    if (name.size() < base.size() + 2 || name[0] != '.' || name.substr(1, base.size()) != base ||
        name[base.size() + 1] != '.')
        return 0;
    name.remove_prefix(base.size() + 2);
    if (name.ends_with(kTemporarySuffix))
        name.remove_suffix(kTemporarySuffix.size());
    else if (name.ends_with(kKeptSuffix))
        name.remove_suffix(kKeptSuffix.size());
    else
        return 0;
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size() || dash > 9)
        return 0;
    const auto digits = [](std::string_view text) {
        return text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(name.substr(0, dash)) || !digits(name.substr(dash + 1)))
        return 0;
    return static_cast<pid_t>(std::atol(std::string(name.substr(0, dash)).c_str()));
}

// Why the file at target, as stat found it, may not be replaced; 0 when it
// may.
int ReplaceRefusal(const std::string& target, const struct stat& existing)
{
    if (S_ISDIR(existing.st_mode))
        return EISDIR;
    // A device or a pipe is not replaced by a plain file.
    if (!S_ISREG(existing.st_mode))
        return kNotRegular;
    // Asked with the effective ids, which the writes will use.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

// Fills bytes, as long as it is, from the start of the file open at fd;
// false, with errno set where a read failed, when the file ends first.
bool ReadFromStart(int fd, std::string& bytes)
{
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    return have == bytes.size();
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
    if (!exists && errno != ENOENT) {
        Fail(errno);
        return;
    }
    mode_ = NewFileMode();
    if (exists) {
        if (const int refusal = ReplaceRefusal(target_, existing); refusal != 0) {
            Fail(refusal);
            return;
        }
        mode_ = existing.st_mode & 07777;
    }

    folder_ = FolderOf(target_);
    const int error = OpenTemporary();
    if (error == 0)
        return;
    if (fallback == WhenFolderRefuses::WriteInPlace && exists && (error == EACCES || error == EPERM)) {
        OpenInPlace(existing.st_dev, existing.st_ino);
        return;
    }
    Fail(error);
}

int DurableFile::OpenTemporary()
{
    // Owner-only until Commit gives it the final mode: the bytes may be
    // private, and the final mode may let others read them.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temporary_ = UniqueName(target_, kTemporarySuffix);
        fd_ = OpenRetrying(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            return 0;
        error = errno;
    }
    temporary_.clear();
    return error;
}

void DurableFile::OpenInPlace(dev_t device, ino_t inode)
{
    // The name may have become a link or another file since it was
    // checked: only the file that was checked is written.
    fd_ = OpenRetrying(target_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        Fail(errno);
        return;
    }
    struct stat opened = {};
    if (::fstat(fd_, &opened) != 0 || opened.st_dev != device || opened.st_ino != inode) {
        ::close(fd_);
        fd_ = -1;
        Fail(kReplaced);
        return;
    }
    inPlace_ = true;
    oldBytes_.resize(static_cast<std::size_t>(opened.st_size));
    if (!ReadFromStart(fd_, oldBytes_)) {
        const int error = errno != 0 ? errno : EIO;
        ::close(fd_);
        fd_ = -1;
        inPlace_ = false;
        Fail(error);
    }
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
    if (inPlace_) {
        // Cut only once every new byte is there, so that the file is never
        // shorter than both its old and its new contents.
        const auto length = static_cast<off_t>(synced_ + unsynced_);
        if (::ftruncate(fd_, length) != 0 || ::fsync(fd_) != 0) {
            Fail(errno);
            Discard();
            return false;
        }
        inPlace_ = false;
        oldBytes_.clear();
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) {
            Fail(errno);
            return false;
        }
        return true;
    }
    // The final permissions come before the name: nobody sees the file under
    // it with others than those it keeps.
    if (::fchmod(fd_, mode_) != 0) {
        Fail(errno);
        Discard();
        return false;
    }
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
    if (error_ == kReplaced)
        return "The file was replaced while it was being saved";
    return std::strerror(error_);
}

void DurableFile::Fail(int error)
{
    if (error_ == 0)
        error_ = error;
}

bool DurableFile::PutOldBytesBack()
{
    std::size_t done = 0;
    while (done < oldBytes_.size()) {
        const ssize_t written =
            ::pwrite(fd_, oldBytes_.data() + done, oldBytes_.size() - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return ::ftruncate(fd_, static_cast<off_t>(oldBytes_.size())) == 0 && ::fsync(fd_) == 0;
}

void DurableFile::Discard()
{
    if (fd_ >= 0) {
        // The old bytes take no more room than they did, so they fit again
        // even on a full disk.
        if (inPlace_)
            static_cast<void>(PutOldBytesBack());
        ::close(fd_);
        fd_ = -1;
    }
    inPlace_ = false;
    oldBytes_.clear();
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
        // Nothing to keep; restoring means removing what a save creates. A
        // file that cannot be looked at is not taken for an absent one.
        existed_ = errno != ENOENT;
        return;
    }
    existed_ = true;
    device_ = existing.st_dev;
    inode_ = existing.st_ino;
    // Not a file a save would replace: nothing to keep.
    if (!S_ISREG(existing.st_mode))
        return;

    // A fresh name each time the one picked is taken, so that nothing
    // another process put there in the meantime is used.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        kept_ = UniqueName(target_, kKeptSuffix);
        error = ::link(target_.c_str(), kept_.c_str()) == 0 ? 0 : errno;
    }
    if (error == 0)
        return;

    // No hard links here: a copy, written only into a file this snapshot
    // created itself.
    const int from = OpenRetrying(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int to = -1;
    error = EEXIST;
    for (int attempt = 0; from >= 0 && attempt < 100 && error == EEXIST; ++attempt) {
        kept_ = UniqueName(target_, kKeptSuffix);
        to = OpenRetrying(kept_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        error = to >= 0 ? 0 : errno;
    }
    struct stat opened = {};
    const bool copied = from >= 0 && to >= 0 && ::fstat(from, &opened) == 0 && opened.st_dev == device_ &&
                        opened.st_ino == inode_ && CopyInto(from, to, existing.st_mode & 07777);
    if (from >= 0)
        ::close(from);
    if (to >= 0) {
        ::close(to);
        if (!copied)
            ::unlink(kept_.c_str());
    }
    if (!copied)
        kept_.clear();
}

FileSnapshot::~FileSnapshot()
{
    Drop();
}

void FileSnapshot::Drop()
{
    if (!kept_.empty())
        ::unlink(kept_.c_str());
    kept_.clear();
}

bool FileSnapshot::Restore()
{
    if (target_.empty())
        return false;
    struct stat now = {};
    const bool exists = ::stat(target_.c_str(), &now) == 0;
    if (!existed_) {
        if (!exists)
            return true;
        return ::unlink(target_.c_str()) == 0 || errno == ENOENT;
    }
    // Nothing saved over it: the file is as it was. A rename of the kept
    // name onto the file would then be one of two names of a single file,
    // which the system takes as done while leaving both.
    if (exists && now.st_dev == device_ && now.st_ino == inode_) {
        Drop();
        return true;
    }
    if (kept_.empty() || ::rename(kept_.c_str(), target_.c_str()) != 0)
        return false;
    kept_.clear();
    SyncFolder(FolderOf(target_));
    return true;
}

void RemoveLeftovers(const char* path, const timespec& takenAt)
{
    if (path == nullptr || *path == '\0')
        return;
    const std::string target = ResolvedTarget(path);
    const std::string folder = FolderOf(target);
    const std::string base = target.substr(folder.size());
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t owner = LeftoverOwner(entry->d_name, base);
        if (owner <= 0 || owner == ::getpid())
            continue;
        struct stat seen = {};
        if (::fstatat(dirfd(listing), entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool older = seen.st_mtim.tv_sec < takenAt.tv_sec ||
                           (seen.st_mtim.tv_sec == takenAt.tv_sec && seen.st_mtim.tv_nsec < takenAt.tv_nsec);
        if (older)
            ::unlinkat(dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

bool KeepAsPrevious(const char* path, const char* previous, std::string* reason)
{
    const auto fail = [reason](int error) {
        if (reason != nullptr)
            *reason = std::strerror(error);
        return false;
    };
    struct stat source = {};
    if (::stat(path, &source) != 0) {
        if (errno != ENOENT)
            return fail(errno);
        return SaveFileDurably(previous, "", 0, WhenFolderRefuses::Fail, reason);
    }
    struct stat kept = {};
    // Already the same file: a rename of one name of it onto the other would
    // leave both.
    if (::stat(previous, &kept) == 0 && kept.st_dev == source.st_dev && kept.st_ino == source.st_ino)
        return true;
    const std::string target = ResolvedTarget(previous);
    const std::string linked = UniqueName(target, kTemporarySuffix);
    if (::link(path, linked.c_str()) == 0) {
        if (::rename(linked.c_str(), target.c_str()) != 0) {
            const int error = errno;
            ::unlink(linked.c_str());
            return fail(error);
        }
        SyncFolder(FolderOf(target));
        return true;
    }
    // No hard links here: a copy through a durable save.
    const int from = OpenRetrying(path, O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return fail(errno);
    DurableFile copy(previous);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        copy.Write(buffer, static_cast<std::size_t>(got));
    }
    ::close(from);
    if (copy.Commit())
        return true;
    if (reason != nullptr)
        *reason = copy.Failure();
    return false;
}

namespace {

constexpr char kJournalLinking[] = "linking";
constexpr char kJournalSwapping[] = "swapping";
constexpr std::string_view kSwapSuffix = ".swapping";

using FilePairs = std::vector<std::pair<std::string, std::string>>;

bool WriteJournal(const char* journal, const char* phase, const FilePairs& pairs, std::string* reason)
{
    std::string text = std::string(phase) + "\n";
    for (const auto& [first, second] : pairs)
        text += first + "\n" + second + "\n";
    return SaveFileDurably(journal, text.data(), text.size(), WhenFolderRefuses::Fail, reason);
}

std::string SwapName(const std::string& first)
{
    return first + std::string(kSwapSuffix);
}

bool Exists(const std::string& path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0;
}

// One pair's swap once the journal says it is under way; each step leaves a
// state the next call recognises, so a call after a kill carries on.
//   first = new, second = old, swap name = new   ->  second renamed to first
//   first = old, no second, swap name = new      ->  swap name renamed to second
//   first = old, second = new, no swap name      ->  done
void CompleteSwap(const std::string& first, const std::string& second)
{
    const std::string swapping = SwapName(first);
    if (!Exists(swapping))
        return;
    if (Exists(second))
        static_cast<void>(::rename(second.c_str(), first.c_str()));
    static_cast<void>(::rename(swapping.c_str(), second.c_str()));
}

std::string FolderOfFirst(const FilePairs& pairs)
{
    return pairs.empty() ? std::string() : FolderOf(pairs.front().first);
}

void EndJournal(const char* journal, const FilePairs& pairs)
{
    SyncFolder(FolderOfFirst(pairs));
    ::unlink(journal);
    SyncFolder(FolderOf(journal));
}

} // namespace

bool SwapFilePairs(const FilePairs& pairs, const char* journal, std::string* reason)
{
    FilePairs moving;
    for (const auto& [first, second] : pairs) {
        struct stat a = {};
        struct stat b = {};
        if (::stat(first.c_str(), &a) != 0 || ::stat(second.c_str(), &b) != 0) {
            if (reason != nullptr)
                *reason = std::strerror(errno);
            return false;
        }
        // Two names of one file: swapping them changes nothing.
        if (a.st_dev != b.st_dev || a.st_ino != b.st_ino)
            moving.emplace_back(first, second);
    }
    if (moving.empty())
        return true;
    if (!WriteJournal(journal, kJournalLinking, moving, reason))
        return false;
    // Each first file gets a second name first, so that the renames that
    // follow never leave its bytes without a name.
    for (const auto& pair : moving) {
        const std::string swapping = SwapName(pair.first);
        ::unlink(swapping.c_str());
        if (::link(pair.first.c_str(), swapping.c_str()) != 0) {
            if (reason != nullptr)
                *reason = std::strerror(errno);
            for (const auto& made : moving)
                ::unlink(SwapName(made.first).c_str());
            EndJournal(journal, moving);
            return false;
        }
    }
    SyncFolder(FolderOfFirst(moving));
    // From here on the swap is done, whatever happens: a start completes it.
    if (!WriteJournal(journal, kJournalSwapping, moving, reason)) {
        for (const auto& made : moving)
            ::unlink(SwapName(made.first).c_str());
        EndJournal(journal, moving);
        return false;
    }
    for (const auto& [first, second] : moving)
        CompleteSwap(first, second);
    EndJournal(journal, moving);
    return true;
}

void FinishFileSwaps(const char* journal)
{
    InputFile file(journal);
    if (!file.IsOpen())
        return;
    char line[PATH_MAX + 2];
    std::vector<std::string> lines;
    while (file.ReadLine(line, sizeof line)) {
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        lines.push_back(text);
    }
    FilePairs pairs;
    for (std::size_t i = 1; i + 1 < lines.size(); i += 2)
        pairs.emplace_back(lines[i], lines[i + 1]);
    const bool swapping = !lines.empty() && lines.front() == kJournalSwapping;
    for (const auto& [first, second] : pairs) {
        if (swapping)
            CompleteSwap(first, second);
        else
            ::unlink(SwapName(first).c_str());
    }
    EndJournal(journal, pairs);
}

#include "catalogue/CatalogueFile.h"

#include "catalogue/HugePages.h"
#include "catalogue/OutOfMemory.h"
#include "common/IntToDecimal.h"
#include "common/UnescapeNewlines.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A text-mode read takes this byte (control-Z) as the end of the file.
constexpr char kEndOfFile = 26;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

class FileDescriptor final
{
public:
    explicit FileDescriptor(int fd_) : fd(fd_) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int Get() const { return fd; }
    // Closes now, so that a failing close can be seen.
    bool Close()
    {
        const int result = ::close(fd);
        fd = -1;
        return result == 0;
    }

private:
    int fd;
};

// Reads everything fd holds; the size from fstat is only a first guess, so
// that files that grow or report no size are read whole as well. The buffer
// has kReadPadding bytes more than size, for the scans' sentinel and word reads.
bool ReadAll(int fd, std::unique_ptr<char[]>& data, std::size_t& size)
{
    struct stat info
    {
    };
    std::size_t capacity = 64 * 1024;
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        capacity = static_cast<std::size_t>(info.st_size) + 1;
    OrExitOnOutOfMemory([&] { data = std::make_unique_for_overwrite<char[]>(capacity + kReadPadding); });
    AdviseHugePages(data.get(), capacity + kReadPadding);
    size = 0;
    for (;;) {
        if (size == capacity) {
            const std::size_t grown = capacity * 2;
            OrExitOnOutOfMemory([&] {
                auto bigger = std::make_unique_for_overwrite<char[]>(grown + kReadPadding);
                std::memcpy(bigger.get(), data.get(), size);
                data = std::move(bigger);
            });
            capacity = grown;
        }
        const ssize_t got = ::read(fd, data.get() + size, capacity - size);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // A directory opens but cannot be read; treat it, and any other
            // read error, as a file that cannot be opened.
            return false;
        }
        size += static_cast<std::size_t>(got);
    }
}

// The text-mode view of the bytes: nothing from the first byte 26 on, every
// CR LF pair as one LF, a CR without LF kept. Returns the new size.
std::size_t ToTextMode(char* data, std::size_t size)
{
    if (const void* stop = std::memchr(data, kEndOfFile, size))
        size = static_cast<std::size_t>(static_cast<const char*>(stop) - data);
    char* cr = static_cast<char*>(std::memchr(data, '\r', size));
    if (cr == nullptr)
        return size;
    const char* in = cr;
    const char* const end = data + size;
    char* out = cr;
    while (in < end) {
        if (in[0] == '\r' && in + 1 < end && in[1] == '\n') {
            *out++ = '\n';
            in += 2;
        } else {
            *out++ = *in++;
        }
    }
    return static_cast<std::size_t>(out - data);
}

// A name for the temporary file in the folder of target that no other save,
// in this process or another, picks at the same time.
std::string TemporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    return folder + ".kestrane-save-" + DecimalText(static_cast<int32_t>(::getpid())) + "-" +
           DecimalText(static_cast<int32_t>(counter.fetch_add(1) & 0x7fffffff)) + ".tmp";
}

// The file a save must replace: the target of a symbolic link rather than the
// link, so that saving through a link keeps the link.
std::string ReplacedFile(const char* fileName)
{
    struct stat info
    {
    };
    if (::lstat(fileName, &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = ::realpath(fileName, nullptr)) {
            std::string target(resolved);
            std::free(resolved);
            return target;
        }
    }
    return fileName;
}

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

} // namespace

const SmallDecimals& SmallDecimalTexts()
{
    static const SmallDecimals decimals = [] {
        SmallDecimals made;
        for (uint32_t slot = 0; slot < SmallDecimals::kCount; ++slot) {
            char text[kDecimalBufferSize];
            IntToDecimal(static_cast<int32_t>(slot) - static_cast<int32_t>(SmallDecimals::kOffset), text);
            const std::size_t length = std::strlen(text);
            std::memcpy(made.texts[slot].data(), text, length);
            made.lengths[slot] = static_cast<uint8_t>(length);
        }
        return made;
    }();
    return decimals;
}

std::unique_ptr<char[]> CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const std::size_t length = std::strlen(text);
    auto copy = OrExitOnOutOfMemory([&] { return std::make_unique_for_overwrite<char[]>(length + 1); });
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

bool FieldReader::Open(const char* fileName)
{
    if (fileName == nullptr)
        return false;
    int fd = -1;
    do {
        fd = ::open(fileName, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    FileDescriptor file(fd);
    std::size_t size = 0;
    if (!ReadAll(file.Get(), data, size))
        return false;
    size = ToTextMode(data.get(), size);
    pos = data.get();
    end = pos + size;
    // A "|" just past the end stops every scan without a bound check of its own.
    std::memset(end, 0, kReadPadding);
    *end = kSeparator;
    endMet = false;
    return true;
}

bool FieldReader::ReadNumberSlowly(int32_t& value)
{
    char* p = pos;
    while (IsSpace(*p))
        ++p;
    if (p == end) {
        pos = p;
        endMet = true;
        return false;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* const digits = p;
    while (*p == '0')
        ++p;
    // Eleven significant digits fit in 64 bits and exceed every 32-bit value.
    const char* const significant = p;
    uint64_t magnitude = 0;
    while (IsDigit(*p) && p - significant < 11) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
        ++p;
    }
    while (IsDigit(*p)) {
        magnitude = UINT64_MAX;
        ++p;
    }
    pos = p;
    // Reading digits looks at the character after them, so digits that run to
    // the last byte meet the end (the sentinel there is no digit).
    if (p == end)
        endMet = true;
    if (p == digits)
        return false;
    constexpr uint64_t kMaxPositive = INT32_MAX;
    if (magnitude > (negative ? kMaxPositive + 1 : kMaxPositive))
        return false;
    value = negative ? static_cast<int32_t>(0 - magnitude) : static_cast<int32_t>(magnitude);
    return true;
}

FieldWriter::FieldWriter(const char* fileName)
{
    if (fileName == nullptr || *fileName == '\0')
        return;
    OrExitOnOutOfMemory([&] {
        target = ReplacedFile(fileName);
        buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    });
    // A replaced file keeps its permissions, and one that may not be written
    // to must not be replaced either.
    struct stat existing
    {
    };
    if (::stat(target.c_str(), &existing) == 0) {
        if (::access(target.c_str(), W_OK) != 0)
            return;
        keepMode = true;
        mode = existing.st_mode & 07777;
    }
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = OrExitOnOutOfMemory([&] { return TemporaryName(target); });
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            return;
    }
}

FieldWriter::~FieldWriter()
{
    if (fd >= 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
    }
}

void FieldWriter::PutTextSlowly(const char* text, std::size_t length)
{
    // Line ends are CR LF on disk.
    while (const void* found = std::memchr(text, '\n', length)) {
        const auto before = static_cast<std::size_t>(static_cast<const char*>(found) - text);
        Put(text, before);
        Put("\r\n", 2);
        text += before + 1;
        length -= before + 1;
    }
    Put(text, length);
}

void FieldWriter::PutLarge(const char* bytes, std::size_t length)
{
    Flush();
    if (length > kBufferSize) {
        failed = failed || !WriteAll(fd, bytes, length);
        return;
    }
    std::memcpy(buffer.get(), bytes, length);
    used = length;
}

void FieldWriter::Flush()
{
    failed = failed || !WriteAll(fd, buffer.get(), used);
    used = 0;
}

bool FieldWriter::Commit()
{
    if (fd < 0)
        return false;
    Flush();
    if (keepMode)
        static_cast<void>(::fchmod(fd, static_cast<mode_t>(mode)));
    const bool closed = ::close(fd) == 0;
    fd = -1;
    if (failed || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

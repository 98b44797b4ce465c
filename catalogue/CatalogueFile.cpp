#include "catalogue/CatalogueFile.h"

#include "catalogue/OutOfMemory.h"
#include "common/IntToDecimal.h"
#include "common/UnescapeNewlines.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reader's buffers hold 50 and 4096 bytes including the terminating zero.
constexpr std::size_t kMaxNameLength = 49;
constexpr std::size_t kMaxDescriptionLength = 4095;
constexpr char kSeparator = '|';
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
// that files that grow or report no size are read whole as well.
bool ReadAll(int fd, std::unique_ptr<char[]>& data, std::size_t& size)
{
    struct stat info
    {
    };
    std::size_t capacity = 64 * 1024;
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        capacity = static_cast<std::size_t>(info.st_size) + 1;
    OrExitOnOutOfMemory([&] { data = std::make_unique_for_overwrite<char[]>(capacity); });
    size = 0;
    for (;;) {
        if (size == capacity) {
            const std::size_t grown = capacity * 2;
            OrExitOnOutOfMemory([&] {
                auto bigger = std::make_unique_for_overwrite<char[]>(grown);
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
    endMet = false;
    return true;
}

void FieldReader::SkipChar()
{
    if (pos < end)
        ++pos;
    else
        endMet = true;
}

bool FieldReader::Read(FieldKind kind, FieldValue& value)
{
    switch (kind) {
    case FieldKind::Number32:
    case FieldKind::Number16: {
        int32_t number = 0;
        if (!ReadNumber(number))
            return false;
        if (kind == FieldKind::Number16) {
            if (number < -32768 || number > 65535)
                return false;
            if (number > 32767)
                number -= 65536;
        }
        value.number = number;
        // The character after a number is skipped unread; in a saved file it
        // is the "|" before the next field.
        SkipChar();
        return !endMet;
    }
    case FieldKind::Name:
        return ReadText(kMaxNameLength, value) && !endMet;
    case FieldKind::Description:
        // A description that runs to the end of the file still completes its
        // record; the loop ends after it.
        if (!ReadText(kMaxDescriptionLength, value))
            return false;
        UnescapeNewlines(const_cast<char*>(value.text), static_cast<int32_t>(value.length));
        return true;
    }
    return false;
}

bool FieldReader::ReadNumber(int32_t& value)
{
    while (pos < end && IsSpace(*pos))
        ++pos;
    if (pos == end) {
        endMet = true;
        return false;
    }
    bool negative = false;
    if (*pos == '+' || *pos == '-') {
        negative = *pos == '-';
        ++pos;
    }
    const char* const digits = pos;
    // The magnitude, capped once it is past every 32-bit value.
    constexpr uint64_t kCap = uint64_t{1} << 32;
    uint64_t magnitude = 0;
    while (pos < end && IsDigit(*pos)) {
        if (magnitude < kCap)
            magnitude = magnitude * 10 + static_cast<uint64_t>(*pos - '0');
        ++pos;
    }
    // Reading digits looks at the character after them, so digits that run to
    // the last byte meet the end.
    if (pos == end)
        endMet = true;
    if (pos == digits)
        return false;
    constexpr uint64_t kMaxPositive = INT32_MAX;
    if (magnitude > (negative ? kMaxPositive + 1 : kMaxPositive))
        return false;
    value = negative ? static_cast<int32_t>(0 - magnitude) : static_cast<int32_t>(magnitude);
    return true;
}

bool FieldReader::ReadText(std::size_t maxLength, FieldValue& value)
{
    const auto available = static_cast<std::size_t>(end - pos);
    char* const bar = static_cast<char*>(std::memchr(pos, kSeparator, available));
    const std::size_t fieldLength = bar != nullptr ? static_cast<std::size_t>(bar - pos) : available;
    char* const text = pos;
    if (bar != nullptr) {
        pos = bar + 1;
    } else {
        pos = end;
        endMet = true;
    }
    if (fieldLength > maxLength)
        return false;
    // The text is a C string: a zero byte in the field ends it.
    const void* zero = std::memchr(text, '\0', fieldLength);
    value.text = text;
    value.length =
        zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : fieldLength;
    return true;
}

FieldWriter::FieldWriter(std::size_t expectedSize)
{
    OrExitOnOutOfMemory([&] { out.reserve(expectedSize); });
}

void FieldWriter::Write(FieldKind kind, const FieldValue& value)
{
    OrExitOnOutOfMemory([&] {
        out.push_back(kSeparator);
        if (kind == FieldKind::Number32 || kind == FieldKind::Number16) {
            char digits[kDecimalBufferSize];
            IntToDecimal(value.number, digits);
            out.append(digits);
            return;
        }
        // Line ends are CR LF on disk.
        const char* text = value.text;
        std::size_t left = value.length;
        if (text == nullptr || left == 0)
            return;
        while (const void* found = std::memchr(text, '\n', left)) {
            const auto before = static_cast<std::size_t>(static_cast<const char*>(found) - text);
            out.append(text, before);
            out.append("\r\n", 2);
            text += before + 1;
            left -= before + 1;
        }
        out.append(text, left);
    });
}

void FieldWriter::Finish()
{
    OrExitOnOutOfMemory([&] { out.push_back(kSeparator); });
}

bool FieldWriter::Commit(const char* fileName) const
{
    if (fileName == nullptr || *fileName == '\0')
        return false;
    const std::string target = OrExitOnOutOfMemory([&] { return ReplacedFile(fileName); });
    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat existing
    {
    };
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // A file that may not be written to must not be replaced either.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return false;

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = OrExitOnOutOfMemory([&] { return TemporaryName(target); });
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST && errno != EINTR)
            return false;
    }
    if (fd < 0)
        return false;
    FileDescriptor file(fd);
    bool written = WriteAll(file.Get(), out.data(), out.size());
    if (written && exists)
        static_cast<void>(::fchmod(file.Get(), existing.st_mode & 07777));
    written = file.Close() && written;
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

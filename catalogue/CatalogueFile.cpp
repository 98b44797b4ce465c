#include "catalogue/CatalogueFile.h"

#include "catalogue/HugePages.h"
#include "catalogue/OutOfMemory.h"
#include "common/IntToDecimal.h"
#include "common/ReadNumber.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A text-mode read takes this byte (control-Z) as the end of the file.
constexpr char kEndOfFile = 26;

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
    struct stat info = {};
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

namespace detail {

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
    // A number outside the 32-bit range is no value: the field is refused.
    const NumberScan scan = ScanNumber(pos, NumberOverflow::Reject);
    pos += scan.end - pos;
    // Reading looks at the character after what it took, so a number (or the
    // white space before one) that runs to the last byte meets the end; the
    // sentinel there is neither.
    if (pos == end)
        endMet = true;
    if (!scan.accepted)
        return false;
    value = scan.value;
    return true;
}

FieldWriter::FieldWriter(const char* fileName)
{
    OrExitOnOutOfMemory([&] {
        file.emplace(fileName);
        if (file->IsOpen())
            buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    });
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
        file->Write(bytes, length);
        return;
    }
    std::memcpy(buffer.get(), bytes, length);
    used = length;
}

void FieldWriter::Flush()
{
    file->Write(buffer.get(), used);
    used = 0;
}

bool FieldWriter::Commit()
{
    if (!IsOpen())
        return false;
    Flush();
    return file->Commit();
}

} // namespace detail

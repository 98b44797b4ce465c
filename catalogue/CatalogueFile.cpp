#include "catalogue/CatalogueFile.h"

#include "common/OutOfMemory.h"
#include "common/IntToDecimal.h"
#include "common/ReadNumber.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A text-mode read takes this byte (control-Z) as the end of the file.
constexpr char kEndOfFile = 26;

// The part of a catalogue file in memory at a time while it loads.
constexpr std::size_t kWindowSize = 1024 * 1024;
constexpr std::size_t kUnknownSizeWindow = 64 * 1024;

// The text-mode view of bytes that come before no byte 26: every CR LF pair
// as one LF, a CR without LF kept. Returns the new size.
std::size_t ToTextMode(char* data, std::size_t size)
{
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
    auto copy = ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>(
        [&] { return std::make_unique_for_overwrite<char[]>(length + 1); });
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

FieldReader::~FieldReader()
{
    if (fd >= 0)
        ::close(fd);
}

bool FieldReader::Open(const char* fileName)
{
    if (fileName == nullptr)
        return false;
    do {
        fd = ::open(fileName, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        sizeHint = static_cast<std::size_t>(info.st_size);
    // A small file is read whole into a window of its size; one that
    // reports no size starts small, and the window grows as it needs.
    capacity = sizeHint == 0 ? kUnknownSizeWindow : std::min(sizeHint + 1, kWindowSize);
    ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>(
        [&] { data = std::make_unique_for_overwrite<char[]>(capacity + kReadPadding); });
    pos = data.get();
    end = pos;
    recordStart = pos;
    // A directory opens but cannot be read; it, and any other read error,
    // counts as a file that cannot be opened.
    return Refill();
}

bool FieldReader::Refill()
{
    // The bytes from the record's start on are kept; a CR held back goes
    // before the bytes read next.
    const auto kept = static_cast<std::size_t>(end - recordStart);
    const auto offset = static_cast<std::size_t>(pos - recordStart);
    if (kept + 1 > capacity / 2) {
        const std::size_t grown = capacity * 2;
        ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>([&] {
            auto bigger = std::make_unique_for_overwrite<char[]>(grown + kReadPadding);
            std::memcpy(bigger.get(), recordStart, kept);
            data = std::move(bigger);
        });
        capacity = grown;
    } else {
        std::memmove(data.get(), recordStart, kept);
    }
    char* const fresh = data.get() + kept;
    std::size_t size = kept;
    if (heldCr) {
        *fresh = '\r';
        ++size;
        heldCr = false;
    }
    while (size < capacity) {
        const ssize_t got = ::read(fd, data.get() + size, capacity - size);
        if (got == 0) {
            complete = true;
            break;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A text-mode read takes the first byte 26 as the end of the file.
        if (const void* stop = std::memchr(data.get() + size, kEndOfFile, static_cast<std::size_t>(got))) {
            size = static_cast<std::size_t>(static_cast<const char*>(stop) - data.get());
            complete = true;
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    size = kept + ToTextMode(fresh, size - kept);
    // A CR at the end may be the first half of a CR LF pair.
    if (!complete && size > kept && data[size - 1] == '\r') {
        heldCr = true;
        --size;
    }
    recordStart = data.get();
    pos = recordStart + offset;
    end = data.get() + size;
    // A "|" just past the end stops every scan without a bound check of its own.
    std::memset(end, 0, kReadPadding);
    *end = kSeparator;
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
    ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>([&] {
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

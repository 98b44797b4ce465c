#include "catalogue/CatalogueFile.h"

#include "common/OutOfMemory.h"
#include "common/IntToDecimal.h"
#include "common/OpenRetrying.h"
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

// Whether text, up to the next "|", is a field of the kind: a number is an
// optional minus and one to ten digits, a text holds no more than its limit.
// Returns where the field ends (at its "|"), or null.
const char* LooksLikeField(FieldKind kind, const char* text, const char* end)
{
    const std::size_t room = static_cast<std::size_t>(end - text);
    const char* const bar = static_cast<const char*>(std::memchr(text, kSeparator, room));
    if (bar == nullptr)
        return nullptr;
    const auto length = static_cast<std::size_t>(bar - text);
    switch (kind) {
    case FieldKind::Number32:
    case FieldKind::Number16: {
        const char* digits = text + (length > 0 && *text == '-' ? 1 : 0);
        if (digits == bar || bar - digits > 10)
            return nullptr;
        for (; digits < bar; ++digits) {
            if (*digits < '0' || *digits > '9')
                return nullptr;
        }
        return bar;
    }
    case FieldKind::Name:
        return length <= kMaxNameLength ? bar : nullptr;
    case FieldKind::Description:
        return length <= kMaxDescriptionLength ? bar : nullptr;
    }
    return nullptr;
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
    if (fd >= 0 && ownsFd)
        ::close(fd);
}

bool FieldReader::Open(const char* fileName)
{
    if (fileName == nullptr)
        return false;
    fd = OpenRetrying(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        sizeHint = static_cast<std::size_t>(info.st_size);
    return Start();
}

bool FieldReader::OpenPart(const FilePart& wanted)
{
    if (wanted.fd < 0 || wanted.end < wanted.begin)
        return false;
    fd = wanted.fd;
    ownsFd = false;
    part = wanted;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        const auto size = static_cast<uint64_t>(info.st_size);
        const uint64_t last = std::min(wanted.end, size);
        sizeHint = last > wanted.begin ? static_cast<std::size_t>(last - wanted.begin) : 0;
    }
    return Start();
}

bool FieldReader::Start()
{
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
        ssize_t got = 0;
        if (!part) {
            got = ::read(fd, data.get() + size, capacity - size);
        } else {
            // A part is read from its own offset, up to its end.
            char* const into = data.get() + size;
            const auto read = [&](std::size_t allowed) -> std::size_t {
                got = ::pread(fd, into, allowed, static_cast<off_t>(part->begin));
                return got > 0 ? static_cast<std::size_t>(got) : 0;
            };
            if (part->movable != nullptr) {
                part->movable->ReadUpTo(part->begin, capacity - size, read);
            } else {
                const uint64_t left = part->end - part->begin;
                const auto wanted = static_cast<std::size_t>(std::min<uint64_t>(capacity - size, left));
                if (wanted != 0)
                    read(wanted);
            }
            if (got > 0)
                part->begin += static_cast<uint64_t>(got);
        }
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
            markMet = true;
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

int64_t FindRecordStart(const FieldKind* kinds, std::size_t count, int fd, uint64_t from)
{
    // A few records of the largest size fit in what is looked at.
    constexpr std::size_t kLook = 64 * 1024;
    constexpr int kRecords = 3;
    std::unique_ptr<char[]> bytes;
    ExitOnOutOfMemory<OutOfMemoryExit::Catalogue>(
        [&] { bytes = std::make_unique_for_overwrite<char[]>(kLook); });
    ssize_t got = -1;
    do {
        got = ::pread(fd, bytes.get(), kLook, static_cast<off_t>(from));
    } while (got < 0 && errno == EINTR);
    if (got <= 0)
        return -1;
    const char* const end = bytes.get() + got;
    for (const char* bar = bytes.get(); bar < end; ++bar) {
        bar = static_cast<const char*>(std::memchr(bar, kSeparator, static_cast<std::size_t>(end - bar)));
        if (bar == nullptr)
            break;
        const char* field = bar;
        bool fits = true;
        for (int record = 0; record < kRecords && fits; ++record) {
            for (std::size_t k = 0; k < count; ++k) {
                field = LooksLikeField(kinds[k], field + 1, end);
                if (field == nullptr) {
                    fits = false;
                    break;
                }
            }
        }
        if (fits)
            return static_cast<int64_t>(from + static_cast<uint64_t>(bar - bytes.get()));
    }
    return -1;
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

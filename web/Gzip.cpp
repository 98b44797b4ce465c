#include "web/Gzip.h"

#include "common/HugePages.h"
#include "common/OutOfMemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr int kGzipMagic0 = 0x1F;
constexpr int kGzipMagic1 = 0x8B;
constexpr int kDeflated = 8;

constexpr int kFlagHeaderCrc = 0x02;
constexpr int kFlagExtraField = 0x04;
constexpr int kFlagOrigName = 0x08;
constexpr int kFlagComment = 0x10;
constexpr int kFlagReserved = 0xE0;

int32_t NextInputByte(GzipReader& reader);

Bytef* RefillStart(GzipReader& reader)
{
    return reader.inputBuffer.get() + GzipReader::kPutBackRoom;
}

// Refills the input buffer from the source; sets end of input when nothing comes.
void Refill(GzipReader& reader)
{
    const int32_t got = reader.source->Read(RefillStart(reader), GzipReader::kInputBufferSize);
    if (got == 0)
        reader.endOfInput = true;
    reader.stream.next_in = RefillStart(reader);
    reader.stream.avail_in = static_cast<uInt>(got);
}

void PutBack(GzipReader& reader, int value)
{
    // The byte may have come from before the last refill: write it back
    // rather than trusting what lies in front of next_in.
    --reader.stream.next_in;
    *reader.stream.next_in = static_cast<Bytef>(value);
    ++reader.stream.avail_in;
}

void Skip(GzipReader& reader, int count)
{
    for (int i = 0; i < count; ++i)
        NextInputByte(reader);
}

void SkipZeroTerminated(GzipReader& reader)
{
    int c = 0;
    do {
        c = NextInputByte(reader);
    } while (c != 0 && c != -1);
}

void UpdateCheck(GzipReader& reader, const Bytef* from)
{
    const auto n = static_cast<uInt>(reader.stream.next_out - from);
    reader.checkValue = static_cast<uint32_t>(crc32(reader.checkValue, from, n));
}

constexpr int64_t kMinimumCapacity = 16384;
// Deflate expands at most about 1032 to 1.
constexpr int64_t kMaxExpansion = 1032;

// Room for the whole output when the input is one member: its trailer's last
// four bytes give the decoded length (modulo 2^32). The room is one byte more,
// so that the read which finds the end needs no growth. Several members or a
// trailer that says less only mean that the output grows as it goes. The
// caller caps the room at its output limit, so that an answer which says it
// is larger is refused without the output ever being moved.
int64_t InitialCapacity(const char* input, int32_t size)
{
    int64_t capacity = kMinimumCapacity;
    if (size >= 18) {
        const auto* tail = reinterpret_cast<const unsigned char*>(input) + size - 4;
        const int64_t stored =
            int64_t{tail[0]} | int64_t{tail[1]} << 8 | int64_t{tail[2]} << 16 | int64_t{tail[3]} << 24;
        if (stored <= kMaxExpansion * size)
            capacity = std::max(capacity, stored + 1);
    }
    return capacity;
}

// Large outputs are written once, page after page: on huge pages that costs
// a few hundred page faults instead of tens of thousands. An output smaller
// than four huge pages holds too few whole ones for the advice to pay.
void AdviseHugePagesWhenLarge(char* buffer, int64_t size)
{
    constexpr int64_t kLeastAdvised = int64_t{8} << 20;
    if (size >= kLeastAdvised)
        AdviseHugePages(buffer, static_cast<std::size_t>(size));
}

std::unique_ptr<char[]> NewOutput(int64_t size)
{
    auto output = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
    AdviseHugePagesWhenLarge(output.get(), size);
    return output;
}

int32_t NextInputByte(GzipReader& reader)
{
    if (reader.endOfInput)
        return -1;
    if (reader.stream.avail_in == 0) {
        Refill(reader);
        if (reader.endOfInput)
            return -1;
    }
    --reader.stream.avail_in;
    return *reader.stream.next_in++;
}

uint32_t ReadLittleLong(GzipReader& reader)
{
    const int32_t b0 = NextInputByte(reader);
    const int32_t b1 = NextInputByte(reader);
    const int32_t b2 = NextInputByte(reader);
    const int32_t b3 = NextInputByte(reader);
    if (b3 == -1)
        reader.errorState = Z_DATA_ERROR;
    return static_cast<uint32_t>(b0) + (static_cast<uint32_t>(b1) << 8) + (static_cast<uint32_t>(b2) << 16) +
           (static_cast<uint32_t>(b3) << 24);
}

void CheckGzipHeader(GzipReader& reader)
{
    const int magic[2] = {kGzipMagic0, kGzipMagic1};
    for (int i = 0; i < 2; ++i) {
        const int c = NextInputByte(reader);
        if (c == magic[i])
            continue;
        // Last byte first: each put-back goes in front of the previous one.
        if (c != -1)
            PutBack(reader, c);
        if (i != 0)
            PutBack(reader, kGzipMagic0);
        // A lone 1F at the very end is no member and no text: it is left
        // out, and the input ends cleanly.
        if (i != 0 && c == -1 && reader.stream.avail_in == 1) {
            --reader.stream.avail_in;
            ++reader.stream.next_in;
        }
        reader.transparent = reader.stream.avail_in != 0;
        reader.errorState = reader.stream.avail_in != 0 ? Z_OK : Z_STREAM_END;
        return;
    }

    const int method = NextInputByte(reader);
    const int flags = NextInputByte(reader);
    if (method != kDeflated || flags == -1 || (flags & kFlagReserved) != 0) {
        reader.errorState = Z_DATA_ERROR;
        return;
    }
    Skip(reader, 6); // modification time, extra flags, operating system

    if ((flags & kFlagExtraField) != 0) {
        const int low = NextInputByte(reader);
        const int high = NextInputByte(reader);
        if (low != -1 && high != -1) {
            for (int left = low + (high << 8); left > 0 && NextInputByte(reader) != -1; --left) {
            }
        }
    }
    if ((flags & kFlagOrigName) != 0)
        SkipZeroTerminated(reader);
    if ((flags & kFlagComment) != 0)
        SkipZeroTerminated(reader);
    if ((flags & kFlagHeaderCrc) != 0)
        Skip(reader, 2);
    reader.errorState = reader.endOfInput ? Z_DATA_ERROR : Z_OK;
}

} // namespace

int32_t mFILE::Read(void* destination, int32_t n)
{
    const int32_t available = size - pos;
    const int32_t count = std::max(0, std::min(n, available));
    if (count > 0) {
        std::memcpy(destination, data.get() + pos, static_cast<std::size_t>(count));
        pos += count;
    }
    return count;
}

GzipReader::~GzipReader()
{
    if (inflateStarted)
        inflateEnd(&stream);
}

std::unique_ptr<GzipReader> GzipOpen(mFILE* source)
{
    if (source == nullptr)
        return nullptr;
    auto reader = std::make_unique<GzipReader>();
    reader->checkValue = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    reader->inputBuffer.reset(new (std::nothrow)
                                  Bytef[GzipReader::kPutBackRoom + GzipReader::kInputBufferSize]);
    if (!reader->inputBuffer)
        return nullptr;
    reader->stream.next_in = RefillStart(*reader);
    reader->stream.avail_in = 0;
    // Window bits -15: raw deflate, the gzip header and trailer are read here.
    if (inflateInit2(&reader->stream, -MAX_WBITS) != Z_OK)
        return nullptr;
    reader->inflateStarted = true;
    reader->source = source;
    source->Rewind();
    CheckGzipHeader(*reader);
    return reader;
}

int32_t GzipRead(GzipReader* reader, void* buffer, int32_t n)
{
    if (reader == nullptr)
        return -2;
    if (reader->errorState == Z_DATA_ERROR)
        return -1;
    if (reader->errorState == Z_STREAM_END)
        return 0;
    if (n <= 0)
        return 0;

    z_stream& stream = reader->stream;
    stream.next_out = static_cast<Bytef*>(buffer);
    stream.avail_out = static_cast<uInt>(n);
    const Bytef* checkStart = stream.next_out;

    while (stream.avail_out != 0) {
        if (reader->transparent) {
            const uInt copied = std::min(stream.avail_in, stream.avail_out);
            if (copied > 0) {
                std::memcpy(stream.next_out, stream.next_in, copied);
                stream.next_out += copied;
                stream.next_in += copied;
                stream.avail_out -= copied;
                stream.avail_in -= copied;
            }
            if (stream.avail_out > 0) {
                const int32_t got =
                    reader->source->Read(stream.next_out, static_cast<int32_t>(stream.avail_out));
                stream.next_out += got;
                stream.avail_out -= static_cast<uInt>(got);
            }
            const auto written = static_cast<int32_t>(static_cast<uInt>(n) - stream.avail_out);
            if (written == 0)
                reader->endOfInput = true;
            return written;
        }

        if (stream.avail_in == 0 && !reader->endOfInput)
            Refill(*reader);
        reader->errorState = inflate(&stream, Z_NO_FLUSH);

        if (reader->errorState == Z_STREAM_END) {
            UpdateCheck(*reader, checkStart);
            checkStart = stream.next_out;
            const uint32_t storedCrc = ReadLittleLong(*reader);
            // A trailer cut short is a mismatch, whatever its partial bytes say.
            if (reader->errorState == Z_DATA_ERROR || storedCrc != reader->checkValue) {
                reader->errorState = Z_DATA_ERROR;
            } else {
                ReadLittleLong(*reader); // the stored length is not checked
                CheckGzipHeader(*reader);
                if (reader->errorState == Z_OK) {
                    inflateReset(&stream);
                    reader->checkValue = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
                }
            }
        }
        if (reader->errorState != Z_OK || reader->endOfInput)
            break;
    }
    UpdateCheck(*reader, checkStart);
    return static_cast<int32_t>(static_cast<uInt>(n) - stream.avail_out);
}

void GzipClose(std::unique_ptr<GzipReader> reader)
{
    reader.reset();
}

std::unique_ptr<char[]> GunzipBuffer(std::unique_ptr<char[]> input, int32_t inputLength,
                                     int32_t& outputLength)
{
    AnswerState end = AnswerState::Whole;
    return GunzipBuffer(std::move(input), inputLength, outputLength, std::numeric_limits<int32_t>::max(),
                        end);
}

std::unique_ptr<char[]> GunzipBuffer(std::unique_ptr<char[]> input, int32_t inputLength,
                                     int32_t& outputLength, int64_t maxOutputLength, AnswerState& end)
{
    return ExitOnOutOfMemory<OutOfMemoryExit::Web>([&] {
        outputLength = 0;
        mFILE file;
        file.data = std::move(input);
        file.size = std::max(0, inputLength);
        file.pos = 0;
        auto reader = GzipOpen(&file);
        if (!reader)
            throw std::bad_alloc();

        // Lengths are 32-bit, so 2 GiB is the hard end.
        constexpr int64_t kHardLimit = std::numeric_limits<int32_t>::max();
        const int64_t limit = std::clamp<int64_t>(maxOutputLength, 0, kHardLimit);
        // The output doubles as it fills, so large answers cost linear time.
        int64_t capacity = std::max<int64_t>(std::min(InitialCapacity(file.data.get(), file.size), limit), 1);
        std::unique_ptr<char[]> output(new (std::nothrow) char[static_cast<std::size_t>(capacity)]);
        if (output) {
            AdviseHugePagesWhenLarge(output.get(), capacity);
        } else {
            // The size hint came from the input and may be a lie: start small.
            capacity = std::max<int64_t>(std::min(kMinimumCapacity, limit), 1);
            output = NewOutput(capacity);
        }
        int64_t length = 0;
        bool tooLarge = false;
        for (;;) {
            if (length == capacity) {
                if (capacity >= limit) {
                    // Full up to the limit: one more byte, and the output is too large.
                    char probe = 0;
                    tooLarge = GzipRead(reader.get(), &probe, 1) > 0;
                    break;
                }
                const int64_t larger = std::min(capacity * 2, limit);
                auto grown = NewOutput(larger);
                std::memcpy(grown.get(), output.get(), static_cast<std::size_t>(length));
                output = std::move(grown);
                capacity = larger;
            }
            const int32_t got =
                GzipRead(reader.get(), output.get() + length, static_cast<int32_t>(capacity - length));
            if (got <= 0)
                break;
            length += got;
        }
        if (tooLarge)
            end = AnswerState::TooLarge;
        else if (reader->errorState == Z_STREAM_END || (reader->transparent && reader->errorState == Z_OK))
            end = AnswerState::Whole;
        else
            end = AnswerState::Unreadable;
        GzipClose(std::move(reader));
        outputLength = static_cast<int32_t>(length);
        return output;
    });
}

#pragma once

#include "web/AnswerState.h"

#include <zlib.h>

#include <cstdint>
#include <memory>

// A byte source read like a file. Its owner sets data, size and pos directly.
struct mFILE final
{
    std::unique_ptr<char[]> data;
    int32_t size = 0;
    int32_t pos = 0;

    // Copies min(n, size - pos) bytes from pos on and moves pos past them;
    // returns their number, 0 at the end.
    int32_t Read(void* destination, int32_t n);
    void Rewind() { pos = 0; }
};

// The state of one gzip decoding over an mFILE.
struct GzipReader final
{
    static constexpr int32_t kInputBufferSize = 16384;
    // Room in front of the refilled bytes, so that the two bytes a member
    // header check reads can always be put back, even across a refill.
    static constexpr int32_t kPutBackRoom = 2;

    GzipReader() = default;
    GzipReader(const GzipReader&) = delete;
    GzipReader& operator=(const GzipReader&) = delete;
    ~GzipReader();

    z_stream stream{};
    bool inflateStarted = false;
    // Z_OK, Z_STREAM_END (no more data), Z_DATA_ERROR or what inflate last returned.
    int32_t errorState = Z_OK;
    bool endOfInput = false;
    mFILE* source = nullptr; // not owned
    std::unique_ptr<Bytef[]> inputBuffer;
    // CRC-32 of what the current member has decoded so far.
    uint32_t checkValue = 0;
    // Set when the input at a member boundary is not gzip: bytes are copied from then on.
    bool transparent = false;
};

// Reads source from its start. Nothing when source is missing or a buffer or
// the inflate state cannot be set up.
std::unique_ptr<GzipReader> GzipOpen(mFILE* source);
// Fills up to n bytes of buffer; returns how many, 0 at the end of the data,
// -1 once a data error was found, -2 without a reader.
int32_t GzipRead(GzipReader* reader, void* buffer, int32_t n);
// Ends the inflate state and releases the reader and its input buffer.
void GzipClose(std::unique_ptr<GzipReader> reader);

// Decodes inputLength bytes of gzip data (any number of members, trailing
// non-gzip bytes copied unchanged) and returns the decoded bytes, their number
// in outputLength. Takes over input. Whatever decoding gave before an error is
// the output. Output stops short of 2 GiB, since lengths are 32-bit.
std::unique_ptr<char[]> GunzipBuffer(std::unique_ptr<char[]> input, int32_t inputLength,
                                     int32_t& outputLength);

// GunzipBuffer that stops as soon as the output passes maxOutputLength
// (before inflating the rest) and says how the decoding ended: Whole when
// every member was whole and its CRC right (trailing non-gzip bytes copied),
// Unreadable after a bad header, corrupt deflate data, a CRC mismatch or input
// cut short, TooLarge when the output would pass maxOutputLength, where the
// decoding stopped. The output never holds more than maxOutputLength + 1 bytes.
std::unique_ptr<char[]> GunzipBuffer(std::unique_ptr<char[]> input, int32_t inputLength,
                                     int32_t& outputLength, int64_t maxOutputLength, AnswerState& end);

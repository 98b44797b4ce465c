#pragma once

// Differential checks: each runs the program's code and a plain reference on
// the same input and describes the first difference (empty when they agree).
// The fuzz targets abort on a difference; differential_test runs the same
// checks over the committed seeds and over seeded random inputs.
//
// The references are written for clarity, not speed: byte by byte, straight
// from the file syntax, from the definition of the order, or with zlib's own
// inflate.

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "common/ReadNumber.h"
#include "search/SystemSearch.h"
#include "tests/fuzz/FuzzFiles.h"
#include "web/Gzip.h"

#include <zlib.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace differential {

// ---------------------------------------------------------------------------
// A reference reader of the catalogue file syntax.

enum class Kind
{
    Number32,
    Number16,
    Name,
    Description,
};

inline const std::vector<Kind>& SystemsLayout()
{
    static const std::vector<Kind> layout{Kind::Number32, Kind::Number16, Kind::Number16, Kind::Name,
                                          Kind::Description};
    return layout;
}

inline const std::vector<Kind>& PlanetsLayout()
{
    static const std::vector<Kind> layout{Kind::Number32, Kind::Number16, Kind::Number16,   Kind::Number32,
                                          Kind::Number16, Kind::Name,     Kind::Description};
    return layout;
}

// One record as the file gives it, before any setter has looked at it.
struct FileRecord
{
    std::vector<int64_t> numbers;
    std::string name;
    std::string description;
};

inline bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Every backslash-n pair becomes CR LF, left to right.
inline std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

class ReferenceReader final
{
public:
    // The file as a text-mode read sees it: CR LF as LF, nothing from the
    // first byte 26 on.
    explicit ReferenceReader(const std::string& file)
    {
        for (std::size_t k = 0; k < file.size(); ++k) {
            if (file[k] == 26)
                break;
            if (file[k] == '\r' && k + 1 < file.size() && file[k + 1] == '\n')
                continue;
            text_ += file[k];
        }
    }

    std::vector<FileRecord> Records(const std::vector<Kind>& layout)
    {
        std::vector<FileRecord> records;
        Skip(); // the "|" before the first field
        while (!endMet_) {
            FileRecord record;
            for (const Kind kind : layout) {
                if (kind == Kind::Number32 || kind == Kind::Number16) {
                    int64_t value = 0;
                    if (!Number(kind, value))
                        return records;
                    record.numbers.push_back(value);
                } else if (kind == Kind::Name) {
                    if (!Text(49, false, record.name) || endMet_)
                        return records;
                } else if (!Text(4095, true, record.description)) {
                    return records;
                }
            }
            records.push_back(std::move(record));
        }
        return records;
    }

private:
    void Skip()
    {
        if (at_ < text_.size())
            ++at_;
        else
            endMet_ = true;
    }

    // Whitespace, an optional sign, digits, then one character skipped. A
    // field without digits or outside its range ends the reading.
    bool Number(Kind kind, int64_t& value)
    {
        while (at_ < text_.size() && IsSpace(text_[at_]))
            ++at_;
        if (at_ == text_.size()) {
            endMet_ = true;
            return false;
        }
        bool negative = false;
        if (text_[at_] == '+' || text_[at_] == '-') {
            negative = text_[at_] == '-';
            ++at_;
        }
        const std::size_t first = at_;
        int64_t magnitude = 0;
        while (at_ < text_.size() && IsDigit(text_[at_])) {
            magnitude = std::min<int64_t>(magnitude * 10 + (text_[at_] - '0'), int64_t{1} << 40);
            ++at_;
        }
        // Looking for another digit tries the character after the last one.
        if (at_ == text_.size())
            endMet_ = true;
        if (at_ == first)
            return false;
        value = negative ? -magnitude : magnitude;
        if (value < INT32_MIN || value > INT32_MAX)
            return false;
        if (kind == Kind::Number16) {
            if (value < -32768 || value > 65535)
                return false;
            if (value > 32767)
                value -= 65536;
        }
        Skip();
        return !endMet_;
    }

    // Up to the next "|", which is consumed. A zero byte ends the text.
    bool Text(std::size_t maxLength, bool unescape, std::string& out)
    {
        out.clear();
        if (at_ == text_.size()) {
            endMet_ = true;
            return true;
        }
        std::size_t bar = text_.find('|', at_);
        if (bar == std::string::npos)
            bar = text_.size();
        std::string field = text_.substr(at_, bar - at_);
        if (bar == text_.size()) {
            at_ = bar;
            endMet_ = true;
        } else {
            at_ = bar + 1;
        }
        if (field.size() > maxLength)
            return false;
        field = field.substr(0, field.find('\0'));
        out = unescape ? Unescape(field) : field;
        return true;
    }

    std::string text_;
    std::size_t at_ = 0;
    bool endMet_ = false;
};

// What a record's setters keep of a value: the value, or 0 when rejected.
inline int64_t Kept(int64_t value, int64_t low, int64_t high)
{
    return value >= low && value <= high ? value : 0;
}

inline std::string Describe(const char* what, std::size_t index)
{
    return std::string(what) + " differs at record " + std::to_string(index);
}

inline std::string SameText(const char* held, const std::string& expected, const char* what,
                            std::size_t index)
{
    if (held == nullptr || std::string(held) != expected)
        return Describe(what, index);
    return {};
}

// The systems list's records against the reference reading of file.
inline std::string CompareSystems(const CSystem_List& list, const std::string& file)
{
    const std::vector<FileRecord> expected = ReferenceReader(file).Records(SystemsLayout());
    if (static_cast<std::size_t>(list.GetCount()) != expected.size())
        return "systems: " + std::to_string(list.GetCount()) + " records read, the reference reads " +
               std::to_string(expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto at = static_cast<int32_t>(i);
        const FileRecord& r = expected[i];
        if (list.GetId(at) != Kept(r.numbers[0], 1, INT32_MAX))
            return Describe("systems: identifier", i);
        if (list.GetX(at) != Kept(r.numbers[1], -500, 500) || list.GetY(at) != Kept(r.numbers[2], -500, 500))
            return Describe("systems: position", i);
        std::string difference = SameText(list.GetName(at), r.name, "systems: name", i);
        if (difference.empty())
            difference = SameText(list.GetDescription(at), r.description, "systems: description", i);
        if (!difference.empty())
            return difference;
    }
    return {};
}

// The planets list's records against the reference reading of file.
inline std::string ComparePlanets(const CPlanet_List& list, const std::string& file)
{
    const std::vector<FileRecord> expected = ReferenceReader(file).Records(PlanetsLayout());
    if (static_cast<std::size_t>(list.GetCount()) != expected.size())
        return "planets: " + std::to_string(list.GetCount()) + " records read, the reference reads " +
               std::to_string(expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto at = static_cast<int32_t>(i);
        const FileRecord& r = expected[i];
        if (list.GetId(at) != Kept(r.numbers[0], 1, INT32_MAX))
            return Describe("planets: identifier", i);
        if (list.GetX(at) != Kept(r.numbers[1], -10, 10) || list.GetY(at) != Kept(r.numbers[2], -10, 10))
            return Describe("planets: position", i);
        if (list.GetSystemId(at) != Kept(r.numbers[3], 1, INT32_MAX))
            return Describe("planets: system identifier", i);
        if (list.GetType(at) != r.numbers[4])
            return Describe("planets: type", i);
        std::string difference = SameText(list.GetName(at), r.name, "planets: name", i);
        if (difference.empty())
            difference = SameText(list.GetDescription(at), r.description, "planets: description", i);
        if (!difference.empty())
            return difference;
    }
    return {};
}

// Any bytes, read as systems.dat and as planets.dat.
inline std::string CheckCatalogueReader(const uint8_t* data, std::size_t size)
{
    static const std::string path = fuzzfiles::PathOf("reference.dat");
    const std::string file(reinterpret_cast<const char*>(data), size);
    fuzzfiles::WriteInput(path, data, size);
    CSystem_List systems;
    systems.Load(path.c_str());
    std::string difference = CompareSystems(systems, file);
    if (!difference.empty())
        return difference;
    CPlanet_List planets;
    planets.Load(path.c_str());
    return ComparePlanets(planets, file);
}

// ---------------------------------------------------------------------------
// Numbers.

// The number text as plain arithmetic modulo 2^32 gives it.
inline int32_t WrappedReference(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// A number text read by ReadNumber in both overflow modes against strtol and
// the modulo reference, and as the identifier of a catalogue record, right
// after its "|" (the catalogue's quick path for short numbers) and after a
// space (its general path), against the reference reader.
inline std::string CheckNumberReaders(const uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 40));
    text = text.substr(0, text.find('\0'));

    errno = 0;
    const long long wide = std::strtoll(text.c_str(), nullptr, 10);
    const int32_t clamped =
        static_cast<int32_t>(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, wide)));
    if (ReadNumber(text.c_str(), NumberOverflow::Saturate) != clamped)
        return "ReadNumber (saturating) and strtoll disagree on \"" + text + "\"";
    if (ReadNumber(text.c_str(), NumberOverflow::Wrap) != WrappedReference(text))
        return "ReadNumber (wrapping) and the modulo reference disagree on \"" + text + "\"";
    if (errno == 0 && wide >= INT32_MIN && wide <= INT32_MAX &&
        ReadNumber(text.c_str(), NumberOverflow::Wrap) != wide)
        return "ReadNumber (wrapping) and strtoll disagree on \"" + text + "\"";

    static const std::string path = fuzzfiles::PathOf("number.dat");
    CSystem_List lists[2];
    const std::string files[2] = {"|" + text + "|1|2|Name|Description|",
                                  "| " + text + "|1|2|Name|Description|"};
    for (int k = 0; k < 2; ++k) {
        fuzzfiles::WriteInput(path, reinterpret_cast<const uint8_t*>(files[k].data()), files[k].size());
        lists[k].Load(path.c_str());
        const std::string difference = CompareSystems(lists[k], files[k]);
        if (!difference.empty())
            return difference + " for the number \"" + text + "\"";
    }
    if (lists[0].GetCount() != lists[1].GetCount() ||
        (lists[0].GetCount() > 0 && lists[0].GetId(0) != lists[1].GetId(0)))
        return "the catalogue's two number paths disagree on \"" + text + "\"";
    // A plain decimal within range is a record whose identifier strtoll gives.
    bool plain = !text.empty();
    for (std::size_t i = 0; i < text.size(); ++i)
        plain =
            plain && (IsDigit(text[i]) || (i == 0 && text.size() > 1 && (text[i] == '-' || text[i] == '+')));
    if (plain && errno == 0 && wide >= INT32_MIN && wide <= INT32_MAX &&
        (lists[0].GetCount() != 1 || lists[0].GetId(0) != (wide >= 1 ? wide : 0)))
        return "the catalogue and strtoll disagree on \"" + text + "\"";
    return {};
}

// ---------------------------------------------------------------------------
// Gzip.

// Takes bytes from the front of the fuzz input; zeros once it is used up.
class Bytes final
{
public:
    Bytes(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    std::size_t Left() const { return size_ - at_; }
    std::string Take(std::size_t n)
    {
        n = std::min(n, Left());
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// One gzip member of text, written by zlib.
inline std::string ZlibMember(const std::string& text, int level, int strategy)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, MAX_WBITS + 16, 8, strategy) != Z_OK)
        std::abort();
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        std::abort();
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// zlib's inflate over the input: gzip members one after another, and the
// bytes after the last member, when they start no member, as they are.
inline std::string ZlibReference(const std::string& input)
{
    std::string out;
    std::size_t at = 0;
    while (at < input.size()) {
        if (input.size() - at < 2 || static_cast<uint8_t>(input[at]) != 0x1F ||
            static_cast<uint8_t>(input[at + 1]) != 0x8B) {
            out.append(input, at, std::string::npos);
            break;
        }
        z_stream stream{};
        if (inflateInit2(&stream, MAX_WBITS + 16) != Z_OK)
            std::abort();
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + at));
        stream.avail_in = static_cast<uInt>(input.size() - at);
        int result = Z_OK;
        char buffer[4096];
        while (result == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            result = inflate(&stream, Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - stream.avail_out);
        }
        at += stream.total_in;
        inflateEnd(&stream);
        if (result != Z_STREAM_END)
            std::abort(); // the members are zlib's own
    }
    return out;
}

// Up to four members that zlib compresses from fuzzed texts (with fuzzed
// levels and strategies), then a fuzzed tail that starts no member.
inline std::string CheckGunzip(const uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    const int members = bytes.Next() % 5;
    std::string input;
    std::string plain;
    for (int m = 0; m < members; ++m) {
        const int level = bytes.Next() % 11 - 1;
        static const int kStrategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
        const int strategy = kStrategies[bytes.Next() % 5];
        const std::size_t length = bytes.Next();
        const std::size_t repeats = 1 + bytes.Next() % 64; // long texts span several input blocks
        const std::string piece = bytes.Take(length);
        std::string text;
        for (std::size_t r = 0; r < repeats; ++r)
            text += piece;
        input += ZlibMember(text, level, strategy);
        plain += text;
    }
    std::string tail = bytes.Take(bytes.Left());
    if (!tail.empty() && static_cast<uint8_t>(tail[0]) == 0x1F)
        tail[0] = 0x1E;
    input += tail;

    const std::string expected = ZlibReference(input);
    if (expected != plain + tail)
        return "zlib's inflate does not give back its own members";
    auto buffer = std::make_unique<char[]>(input.size() + 1);
    std::memcpy(buffer.get(), input.data(), input.size());
    int32_t length = -1;
    const auto output = GunzipBuffer(std::move(buffer), static_cast<int32_t>(input.size()), length);
    const std::string decoded = length > 0 && output != nullptr
                                    ? std::string(output.get(), static_cast<std::size_t>(length))
                                    : std::string();
    if (length < 0 || decoded != expected)
        return "GunzipBuffer gives " + std::to_string(length) + " bytes, zlib " +
               std::to_string(expected.size()) +
               (decoded.size() == expected.size() ? " (contents differ)" : "");
    return {};
}

// ---------------------------------------------------------------------------
// Ordering by name.

// Names with many equals, prefixes of each other, and bytes on both sides of
// 0x80, so that the order of exchanges decides where equal names end up.
inline std::string CheckSortByName(const uint8_t* data, std::size_t size)
{
    static const char* const kNames[] = {"", "a", "A", "ab", "b", "a\x80", "\xff", "B"};
    const std::size_t count = std::min<std::size_t>(size, 400);
    CSystem_List list;
    std::vector<std::pair<int32_t, std::string>> reference;
    for (std::size_t i = 0; i < count; ++i) {
        const char* name = kNames[data[i] % 8];
        list.Add(static_cast<int32_t>(i + 1), name, "", 0, 0);
        reference.emplace_back(static_cast<int32_t>(i + 1), name);
    }
    // The selection sort as defined: the first smallest name from i on is
    // exchanged with position i.
    for (std::size_t i = 0; i < reference.size(); ++i) {
        std::size_t m = i;
        for (std::size_t j = i; j < reference.size(); ++j) {
            const auto& a = reference[j].second;
            const auto& b = reference[m].second;
            if (std::memcmp(a.data(), b.data(), std::min(a.size(), b.size())) < 0 ||
                (std::memcmp(a.data(), b.data(), std::min(a.size(), b.size())) == 0 && a.size() < b.size()))
                m = j;
        }
        if (m != i)
            std::swap(reference[i], reference[m]);
    }
    list.SortByName();
    for (std::size_t i = 0; i < reference.size(); ++i) {
        if (list.GetId(static_cast<int32_t>(i)) != reference[i].first)
            return "SortByName and the selection sort disagree at position " + std::to_string(i);
    }
    return {};
}

// ---------------------------------------------------------------------------
// Save, Load, Save.

// A text of length bytes cycled from seed, kept within what a file can hold
// and give back as it was: no "|", zero byte or byte 26, and in a
// description no backslash-n pair (it would come back as CR LF).
inline std::string FileText(const std::string& seed, std::size_t length, bool description)
{
    std::string text;
    for (std::size_t i = 0; i < length && !seed.empty(); ++i) {
        char c = seed[i % seed.size()];
        if (c == '|' || c == '\0' || c == 26)
            c = '.';
        if (description && c == 'n' && !text.empty() && text.back() == '\\')
            c = 'N';
        text += c;
    }
    return text;
}

// Random records (up to a few thousand, texts up to the limits, LF and CR in
// them), saved, loaded and saved again: the second file is the first, byte
// for byte, and the loaded records are the saved ones.
inline std::string CheckSaveLoadSave(const uint8_t* data, std::size_t size)
{
    static const std::string first = fuzzfiles::PathOf("first.dat");
    static const std::string second = fuzzfiles::PathOf("second.dat");
    Bytes bytes(data, size);
    const bool planets = (bytes.Next() & 1) != 0;
    const std::size_t copies = 1 + bytes.Next() % 8 * 40; // 1 to 281 rounds of the records below
    struct Shape
    {
        int32_t id, systemId;
        int16_t x, y, type;
        std::string name, description;
    };
    std::vector<Shape> shapes;
    while (bytes.Left() > 0 && shapes.size() < 16) {
        Shape s{};
        for (int k = 0; k < 4; ++k)
            s.id = static_cast<int32_t>((static_cast<uint32_t>(s.id) << 8) | bytes.Next());
        s.systemId = s.id ^ 0x5A5A;
        s.x = static_cast<int16_t>(bytes.Next() << 8 | bytes.Next());
        s.y = static_cast<int16_t>(static_cast<int8_t>(bytes.Next()));
        s.type = static_cast<int16_t>(static_cast<int8_t>(bytes.Next()));
        const std::size_t nameLength = bytes.Next() % 50;
        const std::size_t descriptionLength = (std::size_t{bytes.Next()} << 8 | bytes.Next()) % 4096;
        const std::string seed = bytes.Take(1 + bytes.Next() % 16);
        s.name = FileText(seed, nameLength, false);
        s.description = FileText(seed + "\n", descriptionLength, true);
        shapes.push_back(std::move(s));
    }

    // Enough rounds to run a little past the writer's 1 MiB buffer, no more:
    // each round costs the fuzzer time.
    std::size_t roundBytes = 1;
    for (const Shape& s : shapes)
        roundBytes += s.name.size() + s.description.size() + 40;
    const std::size_t rounds = std::min(copies, 1 + (std::size_t{5} << 18) / roundBytes);

    std::string saved;
    std::string again;
    if (planets) {
        CPlanet_List list;
        for (std::size_t c = 0; c < rounds; ++c)
            for (const Shape& s : shapes)
                list.Add(s.id, s.name.c_str(), s.description.c_str(), s.x, s.y, s.systemId, s.type);
        if (!list.Save(first.c_str()))
            return "the first Save failed";
        CPlanet_List loaded;
        loaded.Load(first.c_str());
        if (loaded.GetCount() != list.GetCount())
            return "Load gives " + std::to_string(loaded.GetCount()) + " of " +
                   std::to_string(list.GetCount()) + " planets";
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            if (loaded.GetId(i) != list.GetId(i) || loaded.GetX(i) != list.GetX(i) ||
                loaded.GetY(i) != list.GetY(i) || loaded.GetSystemId(i) != list.GetSystemId(i) ||
                loaded.GetType(i) != list.GetType(i) ||
                std::strcmp(loaded.GetName(i), list.GetName(i)) != 0 ||
                std::strcmp(loaded.GetDescription(i), list.GetDescription(i)) != 0)
                return Describe("planets: a loaded record", static_cast<std::size_t>(i));
        }
        if (!loaded.Save(second.c_str()))
            return "the second Save failed";
    } else {
        CSystem_List list;
        for (std::size_t c = 0; c < rounds; ++c)
            for (const Shape& s : shapes)
                list.Add(s.id, s.name.c_str(), s.description.c_str(), s.x, s.y);
        if (!list.Save(first.c_str()))
            return "the first Save failed";
        CSystem_List loaded;
        loaded.Load(first.c_str());
        if (loaded.GetCount() != list.GetCount())
            return "Load gives " + std::to_string(loaded.GetCount()) + " of " +
                   std::to_string(list.GetCount()) + " systems";
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            if (loaded.GetId(i) != list.GetId(i) || loaded.GetX(i) != list.GetX(i) ||
                loaded.GetY(i) != list.GetY(i) || std::strcmp(loaded.GetName(i), list.GetName(i)) != 0 ||
                std::strcmp(loaded.GetDescription(i), list.GetDescription(i)) != 0)
                return Describe("systems: a loaded record", static_cast<std::size_t>(i));
        }
        if (!loaded.Save(second.c_str()))
            return "the second Save failed";
    }
    saved = fuzzfiles::ReadAll(first);
    again = fuzzfiles::ReadAll(second);
    if (saved != again)
        return "the second file (" + std::to_string(again.size()) + " bytes) is not the first (" +
               std::to_string(saved.size()) + " bytes)";
    return {};
}

// ---------------------------------------------------------------------------
// The Find window's search against a plain scan of every name.

// Names from a small alphabet where case, accents, word breaks and repeats
// meet: both cases, an accented capital and small letter, sharp s, ae, a
// no-break space, blanks and marks between words.
inline const std::string& SearchAlphabet()
{
    static const std::string alphabet = std::string("aAbBeE") + "\xC9\xE9\xDF\xC6\xE6\xA0" + " -'1";
    return alphabet;
}

// The folding as the Find window states it, for the alphabet's bytes.
inline char ReferenceFold(char c)
{
    switch (static_cast<unsigned char>(c)) {
    case 'A':
        return 'a';
    case 'B':
        return 'b';
    case 'E':
        return 'e';
    case 0xC9:
    case 0xE9:
        return 'e';
    case 0xC6:
        return '\xE6';
    case 0xA0:
        return ' ';
    default:
        return c;
    }
}

inline std::string ReferenceFolded(const std::string& text)
{
    std::string folded;
    for (const char c : text)
        folded += ReferenceFold(c);
    return folded;
}

inline bool ReferenceWordByte(char folded)
{
    return folded != ' ' && folded != '-' && folded != '\'';
}

inline bool ReferenceContains(const std::string& haystack, const std::string& needle)
{
    for (std::size_t p = 0; p + needle.size() <= haystack.size(); ++p)
        if (haystack.compare(p, needle.size(), needle) == 0)
            return true;
    return false;
}

// Rank 0 to 3 from the system's name, 4 for a planet, 5 for no match.
inline int ReferenceNameRank(const std::string& name, const std::string& needle)
{
    if (name == needle)
        return 0;
    int rank = 5;
    for (std::size_t p = 0; p + needle.size() <= name.size(); ++p) {
        if (name.compare(p, needle.size(), needle) != 0)
            continue;
        rank = std::min(rank, p == 0 ? 1 : !ReferenceWordByte(name[p - 1]) ? 2 : 3);
    }
    return rank;
}

inline std::string CheckSearch(const uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    const std::string& alphabet = SearchAlphabet();
    const auto text = [&](std::size_t most) {
        std::string t;
        for (std::size_t n = bytes.Next() % (most + 1); n > 0; --n)
            t += alphabet[bytes.Next() % alphabet.size()];
        return t;
    };
    CSystem_List systems;
    CPlanet_List planets;
    // Now and then a catalogue of many systems, each with a planet of its
    // own, so that the search meets more kinds of planets than it checks
    // all at once.
    const bool many = bytes.Next() % 4 == 0;
    const std::size_t systemCount = many ? 70 + bytes.Next() % 10 : bytes.Next() % 24;
    for (std::size_t i = 0; i < systemCount; ++i) {
        // Identifiers repeat now and then; places too.
        const auto id = static_cast<int32_t>(many ? i + 1 : 1 + bytes.Next() % 16);
        const auto x = static_cast<int16_t>(static_cast<int>(bytes.Next() % 8) * 120 - 480);
        const auto y = static_cast<int16_t>(static_cast<int>(bytes.Next() % 8) * 120 - 480);
        systems.Add(id, text(10).c_str(), "", x, y);
    }
    systems.SortByName();
    const std::size_t planetCount = bytes.Next() % 32;
    for (std::size_t p = 0; p < planetCount; ++p) {
        const auto systemId = static_cast<int32_t>(1 + bytes.Next() % 18);
        // Most planets are named after a system of that identifier, some not.
        std::string name;
        if (bytes.Next() % 3 != 0)
            for (int32_t i = 0; i < systems.GetCount(); ++i)
                if (systems.GetId(i) == systemId) {
                    name = systems.GetName(i);
                    break;
                }
        name += text(6);
        planets.Add(static_cast<int32_t>(p + 1), name.c_str(), "", 0, 0, systemId, 1);
    }
    for (std::size_t i = 0; many && i < systemCount; ++i)
        planets.Add(static_cast<int32_t>(planetCount + i + 1), (text(3) + std::to_string(i)).c_str(), "", 0,
                    0, static_cast<int32_t>(i + 1), 1);
    SystemSearch search;
    search.Build(systems, planets);

    for (int round = 0; round < 4 && (round == 0 || bytes.Left() > 0); ++round) {
        const std::string typed = text(5);
        search.Find(typed);
        std::string needle = ReferenceFolded(typed);
        while (!needle.empty() && needle.front() == ' ')
            needle.erase(0, 1);
        while (!needle.empty() && needle.back() == ' ')
            needle.pop_back();

        struct Expected
        {
            int rank;
            int32_t index;
            std::string planet;
        };
        std::vector<Expected> expected;
        for (int32_t i = 0; i < systems.GetCount() && !needle.empty(); ++i) {
            int rank = ReferenceNameRank(ReferenceFolded(systems.GetName(i)), needle);
            std::string planet;
            if (rank == 5)
                for (int32_t p = 0; p < planets.GetCount() && planet.empty(); ++p)
                    if (planets.GetSystemId(p) == systems.GetId(i) &&
                        ReferenceContains(ReferenceFolded(planets.GetName(p)), needle)) {
                        rank = 4;
                        planet = planets.GetName(p);
                    }
            if (rank < 5)
                expected.push_back({rank, i, planet});
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Expected& a, const Expected& b) { return a.rank < b.rank; });

        const std::string what = "searching \"" + typed + "\": ";
        if (search.MatchCount() != static_cast<int32_t>(expected.size()))
            return what + std::to_string(search.MatchCount()) + " results instead of " +
                   std::to_string(expected.size());
        std::vector<std::pair<int, int>> places;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const auto at = static_cast<int32_t>(k);
            if (search.MatchAt(at) != expected[k].index ||
                static_cast<int>(search.RankAt(at)) != expected[k].rank)
                return what + Describe("result", k) + " is not the reference's";
            if (search.PlanetNameAt(at) != expected[k].planet)
                return what + Describe("result", k) + " names planet \"" + search.PlanetNameAt(at) +
                       "\" instead of \"" + expected[k].planet + "\"";
            places.emplace_back(systems.GetX(expected[k].index), systems.GetY(expected[k].index));
        }
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        std::vector<std::pair<int, int>> given;
        for (const GalaxyPoint place : search.MatchPlaces())
            given.emplace_back(place.x, place.y);
        std::sort(given.begin(), given.end());
        if (given != places)
            return what + "the places of the results are not the reference's";
    }
    return {};
}

// For the fuzz targets: a difference ends the run with its description.
inline int AbortOn(const std::string& difference)
{
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
    return 0;
}

} // namespace differential

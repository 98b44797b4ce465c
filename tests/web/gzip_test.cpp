/*
 * Checks gzip decoding in three forms: GunzipBuffer on a whole buffer, the same call bounded by a
 * limit and reporting how it ended, and a reader that hands out text in pieces from an mFILE.
 * Inputs come from webtest::Member, and small helpers reshape or damage them one property at a
 * time. Gunzip wraps the unbounded call for the table and the larger inputs. The last test shrinks
 * the address space of a child process and expects it to exit with code 3.
 */
#include "web/Gzip.h"

#include "tests/web/WebTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using webtest::Member;
using webtest::MemberShape;

namespace {

// Runs the unbounded GunzipBuffer, which takes over the input buffer. The length starts at -1 so
// that a call that leaves it unset fails the check, and max keeps a negative value from turning
// into a huge string size.
std::string Gunzip(const std::string& input)
{
    auto buffer = std::make_unique<char[]>(input.size() + 1);
    std::memcpy(buffer.get(), input.data(), input.size());
    int32_t length = -1;
    const auto output = GunzipBuffer(std::move(buffer), static_cast<int32_t>(input.size()), length);
    EXPECT_GE(length, 0);
    return std::string(output.get(), static_cast<std::size_t>(std::max(length, 0)));
}

// The same seed gives the same bytes, which lets MemberEndingAt and its test build the same
// payload separately.
std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Catalogue-like text that compresses well but not trivially.
std::string CatalogueText(std::size_t records)
{
    // Each record adds five fields, each closed by a bar. For i = 1 the text grows by "1|Sys7919|A
    // quiet system number 1|-499|-469|". Both coordinates stay within -500 to 500.
    std::string text = "|";
    for (std::size_t i = 1; i <= records; ++i)
        text += std::to_string(i) + "|Sys" + std::to_string(i * 7919 % 100003) + "|A quiet system number " +
                std::to_string(i) + "|" + std::to_string(static_cast<int>(i % 1001) - 500) + "|" +
                std::to_string(static_cast<int>(i * 31 % 1001) - 500) + "|";
    return text;
}

// Two bytes short of the ten that a gzip header takes at least. The size is given because the
// literal holds zero bytes.
const std::string kHeaderOnly("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8);

struct GunzipCase
{
    const char* name;
    std::string input;
    std::string expected;
};

void PrintTo(const GunzipCase& c, std::ostream* os)
{
    *os << c.name;
}

class GunzipTable : public testing::TestWithParam<GunzipCase>
{
};

TEST_P(GunzipTable, DecodesToExpectedBytes)
{
    EXPECT_EQ(Gunzip(GetParam().input), GetParam().expected);
}

MemberShape WithAllHeaderFields()
{
    MemberShape shape;
    // Header checksum, extra field, file name and comment, in that order: the four optional parts
    // a decoder must step over to reach the deflate data.
    shape.flags = 0x02 | 0x04 | 0x08 | 0x10;
    // One subfield in the gzip layout: the id "AB", the length 2 in little-endian order, then two
    // data bytes.
    shape.extra = std::string("AB\x02\x00zz", 6);
    shape.name = "systems.txt";
    shape.comment = "made for a test";
    return shape;
}

MemberShape WithFlags(uint8_t flags)
{
    MemberShape shape;
    shape.flags = flags;
    return shape;
}

// The table shows what a wrong checksum costs: the text of the member itself is kept, but the
// member after it is not decoded.
MemberShape WithCrcSpoiled()
{
    MemberShape shape;
    shape.crcXor = 0x00010000;
    return shape;
}

// Byte 2 of a gzip header names the compression method, and 8 (deflate) is the one in use. The
// member is taken by value, so the caller's copy stays as it was.
std::string WithMethod(std::string member, char method)
{
    member[2] = method;
    return member;
}

// A stored (uncompressed) member whose block length check is spoiled, so
// that inflate finds a data error in its first block.
std::string CorruptMember(std::string_view plain)
{
    MemberShape shape;
    shape.level = Z_NO_COMPRESSION;
    std::string member = Member(plain, shape);
    // With no optional header fields the deflate data starts at byte 10: one byte of block header,
    // LEN in bytes 11 and 12, NLEN from byte 13. A shape with a name or an extra field would move
    // this position.
    member[13] = static_cast<char>(member[13] ^ 0x01); // NLEN, the one's complement of LEN
    return member;
}

// The stored length (last four bytes) is not checked; it only sizes the output.
std::string WithStoredLength(std::string member, uint32_t length)
{
    member.resize(member.size() - 4);
    webtest::AppendLittleLong(member, length);
    return member;
}

// n must not exceed the size, or the subtraction wraps around. The gzip trailer is eight bytes,
// checksum first and length second, so cutting 6 leaves half the checksum, and cutting 2 leaves
// the whole checksum and half the length.
std::string WithoutTail(std::string bytes, std::size_t n)
{
    bytes.resize(bytes.size() - n);
    return bytes;
}

const std::string kFirst = "|1|Alpha|first|10|20|";
const std::string kSecond = "|2|Beta|second|-30|40|";

// The rows fix a few rules. Text decoded before a broken member is kept, and nothing after that
// member is read. Bytes after a good member that do not begin another one are copied as they are,
// as is input that is not gzip at all. A 0x1F followed by Q counts as such bytes, but a lone 0x1F
// at the very end is dropped.
INSTANTIATE_TEST_SUITE_P(
    Members, GunzipTable,
    testing::Values(
        GunzipCase{"SingleMember", Member(kFirst), kFirst}, GunzipCase{"EmptyInput", "", ""},
        GunzipCase{"HeaderBytesOnly", kHeaderOnly, ""}, GunzipCase{"EmptyMember", Member(""), ""},
        GunzipCase{"TwoMembersJoin", Member(kFirst) + Member(kSecond), kFirst + kSecond},
        GunzipCase{"EmptyMemberBetween", Member(kFirst) + Member("") + Member(kSecond), kFirst + kSecond},
        GunzipCase{"SecondMemberHeaderFieldsSkipped", Member(kFirst) + Member(kSecond, WithAllHeaderFields()),
                   kFirst + kSecond},
        GunzipCase{"TextFlagIgnored", Member(kFirst, WithFlags(0x01)), kFirst},
        GunzipCase{"TrailingBytesCopied", Member(kFirst) + "tail|", kFirst + "tail|"},
        GunzipCase{"TrailingMagicLikeByteCopied", Member(kFirst) + std::string("\x1FQ"),
                   kFirst + std::string("\x1FQ")},
        GunzipCase{"LoneTrailingMagicByteLeftOut", Member(kFirst) + std::string("\x1F"), kFirst},
        GunzipCase{"NotGzipCopiedUnchanged", "|a|b|", "|a|b|"},
        GunzipCase{"BinaryNotGzipCopiedUnchanged", std::string("\x1F\x00\xFF\x8B", 4),
                   std::string("\x1F\x00\xFF\x8B", 4)},
        GunzipCase{"BadCrcStopsAfterItsMember", Member(kFirst, WithCrcSpoiled()) + Member(kSecond), kFirst},
        GunzipCase{"CrcCutShort", WithoutTail(Member(kFirst), 6) + "", kFirst},
        GunzipCase{"StoredLengthCutShort", WithoutTail(Member(kFirst), 2), kFirst},
        GunzipCase{"ReservedFlagInSecondMember", Member(kFirst) + Member(kSecond, WithFlags(0x20)), kFirst},
        GunzipCase{"OtherMethodInSecondMember", Member(kFirst) + WithMethod(Member(kSecond), 7), kFirst},
        GunzipCase{"HeaderCutShortInSecondMember", Member(kFirst) + kHeaderOnly.substr(0, 6), kFirst},
        GunzipCase{"CorruptDeflateDataFirst", CorruptMember(kFirst) + Member(kSecond), ""},
        GunzipCase{"CorruptDeflateDataSecond", Member(kFirst) + CorruptMember(kSecond) + Member(kSecond),
                   kFirst},
        GunzipCase{"StoredLengthTooSmall", WithStoredLength(Member(CatalogueText(2000)), 1),
                   CatalogueText(2000)},
        GunzipCase{"StoredLengthHuge", WithStoredLength(Member(kFirst), 0xFFFFFFFFu), kFirst},
        GunzipCase{"StoredLengthTooLarge", WithStoredLength(Member(kFirst), 30000), kFirst},
        GunzipCase{"ReservedFlagFirst", Member(kFirst, WithFlags(0x80)), ""}));

// How a bounded decoding ends, and what it keeps.
TEST(GunzipBounded, SaysHowTheDecodingEnded)
{
    // kFirst has 21 bytes: a limit of 21 still ends as Whole, while a limit of 20 ends as TooLarge
    // with 20 bytes kept. Trailing plain bytes count towards the length, so "tail" makes it 25.
    const struct
    {
        std::string input;
        int64_t limit;
        AnswerState end;
        std::size_t length;
    } cases[] = {
        {Member(kFirst), 1000, AnswerState::Whole, kFirst.size()},
        {Member(kFirst), static_cast<int64_t>(kFirst.size()), AnswerState::Whole, kFirst.size()},
        {Member(kFirst), static_cast<int64_t>(kFirst.size()) - 1, AnswerState::TooLarge, kFirst.size() - 1},
        {Member(kFirst) + "tail", 1000, AnswerState::Whole, kFirst.size() + 4},
        {Member(kFirst) + std::string("\x1F"), 1000, AnswerState::Whole, kFirst.size()},
        {Member(kFirst, WithCrcSpoiled()), 1000, AnswerState::Unreadable, kFirst.size()},
        {Member(kFirst).substr(0, 20), 1000, AnswerState::Unreadable, 0},
        {Member(std::string(1 << 20, '|')), 4096, AnswerState::TooLarge, 4096},
        // A trailer that understates the size: the output grows as it
        // decodes, and must still stop at the limit.
        {WithStoredLength(Member(std::string(30000, '|')), 1), 20000, AnswerState::TooLarge, 20000},
    };
    for (const auto& c : cases) {
        // Unlike in Gunzip there is no spare byte, so a read past the input would show up under
        // AddressSanitizer.
        auto input = std::make_unique<char[]>(c.input.size());
        std::memcpy(input.get(), c.input.data(), c.input.size());
        int32_t length = -1;
        AnswerState end = AnswerState::Whole;
        const auto output =
            GunzipBuffer(std::move(input), static_cast<int32_t>(c.input.size()), length, c.limit, end);
        EXPECT_EQ(end, c.end) << c.input.size() << " bytes, limit " << c.limit;
        // A length of 0 in a row leaves the decoded size unchecked. Only the member cut to 20
        // bytes uses this.
        if (c.length != 0) {
            EXPECT_EQ(static_cast<std::size_t>(length), c.length) << c.input.size() << " bytes";
        }
    }
}

TEST(GunzipBuffer, ManyMembersAndLargeOutputDecodeWhole)
{
    const std::string big = CatalogueText(60000); // a few MB: many refills, several output doublings
    std::string input;
    std::string expected;
    // Each small member ends in its own number, so a lost, repeated or swapped member changes the
    // joined text.
    for (int i = 0; i < 40; ++i) {
        const std::string part = kFirst + std::to_string(i);
        input += Member(part);
        expected += part;
    }
    input += Member(big);
    expected += big;
    EXPECT_EQ(Gunzip(input), expected);
}

// How much text comes out of half a member is left open. The test asks only for some output,
// shorter than the whole, that matches the start of the text.
TEST(GunzipBuffer, TruncatedDeflateDataGivesAPrefix)
{
    const std::string text = CatalogueText(5000);
    const std::string member = Member(text);
    const std::string output = Gunzip(member.substr(0, member.size() / 2));
    EXPECT_GT(output.size(), 0u);
    EXPECT_LT(output.size(), text.size());
    EXPECT_EQ(output, text.substr(0, output.size()));
}

// The input is taken in blocks of 16384 bytes. A member that ends one byte
// short of a block boundary leaves the first byte of whatever follows in one
// block and the second in the next.
std::string MemberEndingAt(std::size_t size)
{
    // Pads a member to an exact size through its file name. Flag 0x08 puts a name in the header,
    // and each letter adds one byte. Storing without compression keeps the rest the same size in
    // both calls. The size asked for must be at least that of the member with an empty name, or
    // the subtraction wraps around.
    MemberShape shape;
    shape.flags = 0x08;
    shape.level = Z_NO_COMPRESSION;
    const std::string payload = RandomBytes(2000, 7);
    const std::size_t bare = Member(payload, shape).size();
    shape.name.assign(size - bare, 'n');
    std::string member = Member(payload, shape);
    EXPECT_EQ(member.size(), size);
    return member;
}

TEST(GunzipBuffer, TrailingBytesAcrossABlockBoundary)
{
    const std::string payload = RandomBytes(2000, 7);
    const std::string first = MemberEndingAt(16383);
    // After 16383 bytes the 0x1F is the last byte of the first block and "A" opens the second, so
    // the decoder must look across the boundary to tell whether a member follows. The next check
    // splits a real gzip magic in the same place. After 16382 bytes both 0x1F and "A" still fit in
    // the first block, and only "B" falls in the second.
    EXPECT_EQ(Gunzip(first + "\x1F" + "AB"), payload + "\x1F" + "AB");
    EXPECT_EQ(Gunzip(first + Member(kSecond)), payload + kSecond);
    EXPECT_EQ(Gunzip(MemberEndingAt(16382) + "\x1F" + "AB"), payload + "\x1F" + "AB");
}

TEST(GzipReader, ReportsItsStates)
{
    EXPECT_EQ(GzipRead(nullptr, nullptr, 10), -2);
    EXPECT_EQ(GzipOpen(nullptr), nullptr);

    const std::string input = Member(kFirst, WithCrcSpoiled());
    // Declared before the reader, so it is destroyed after it.
    mFILE file;
    file.data = std::make_unique<char[]>(input.size());
    std::memcpy(file.data.get(), input.data(), input.size());
    file.size = static_cast<int32_t>(input.size());
    auto reader = GzipOpen(&file);
    ASSERT_NE(reader, nullptr);
    std::vector<char> buffer(1024);
    // The text is handed out first even though its checksum is wrong, and the error, -1, comes
    // only with the next read.
    EXPECT_EQ(GzipRead(reader.get(), buffer.data(), 1024), static_cast<int32_t>(kFirst.size()));
    EXPECT_EQ(std::string(buffer.data(), kFirst.size()), kFirst);
    EXPECT_EQ(GzipRead(reader.get(), buffer.data(), 1024), -1);
    GzipClose(std::move(reader));
}

TEST(GzipReader, SmallReadsAddUpToTheWhole)
{
    const std::string text = CatalogueText(300);
    const std::string input = Member(text) + Member(kSecond) + "tail";
    mFILE file;
    file.data = std::make_unique<char[]>(input.size());
    std::memcpy(file.data.get(), input.data(), input.size());
    file.size = static_cast<int32_t>(input.size());
    auto reader = GzipOpen(&file);
    ASSERT_NE(reader, nullptr);
    std::string output;
    // Seven bytes is far less than a record, so reads stop in the middle of fields and the loop
    // passes through both members and the plain tail.
    char buffer[7];
    // The loop ends on 0 as well as on a negative error. The read after it must give 0 again,
    // which tells a normal end from a failure.
    for (int32_t got = 0; (got = GzipRead(reader.get(), buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    EXPECT_EQ(output, text + kSecond + "tail");
    EXPECT_EQ(GzipRead(reader.get(), buffer, sizeof buffer), 0);
}

TEST(mFILE, ReadStopsAtTheEndAndRewinds)
{
    mFILE file;
    file.data = std::make_unique<char[]>(5);
    std::memcpy(file.data.get(), "abcde", 5);
    file.size = 5;
    char out[8] = {};
    EXPECT_EQ(file.Read(out, 3), 3);
    // Asks for 8 bytes with 2 left and gets 2. A further read gives 0 and leaves pos at 5 until
    // Rewind.
    EXPECT_EQ(file.Read(out + 3, 8), 2);
    EXPECT_EQ(std::string(out, 5), "abcde");
    EXPECT_EQ(file.Read(out, 8), 0);
    EXPECT_EQ(file.pos, 5);
    file.Rewind();
    EXPECT_EQ(file.Read(out, 1), 1);
    EXPECT_EQ(out[0], 'a');
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The out-of-memory test is left out under AddressSanitizer, which maps huge address ranges of its
// own and handles failed allocations itself. GCC announces it with a macro, Clang through
// __has_feature.
#define KESTRANE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRANE_UNDER_ASAN 1
#endif
#endif

#ifndef KESTRANE_UNDER_ASAN
namespace {

// Limits the address space to what the process uses now plus extraBytes.
void LimitAddressSpace(std::size_t extraBytes)
{
    // The first number in statm is the total size of the process in pages. With pages of 4096
    // bytes, 10000 pages give a limit of 40,960,000 bytes plus extraBytes.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    const rlim_t limit = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + extraBytes;
    // The hard limit is lowered along with the soft one, and an ordinary process cannot raise it
    // again, so call this only in a process that is about to end.
    const rlimit value{limit, limit};
    setrlimit(RLIMIT_AS, &value);
}

TEST(GunzipBufferDeathTest, OutOfMemoryEndsTheProcessWithCode3)
{
    // 128 MiB of zeros in eight members take little input but more output
    // room than the process is allowed.
    const std::string member = Member(std::string(16u << 20, '\0'));
    std::string input;
    for (int i = 0; i < 8; ++i)
        input += member;
    // EXPECT_EXIT runs the block in a child process, so the lowered limit does not reach the other
    // tests. The input is built beforehand and already counts as used when the limit is set.
    EXPECT_EXIT(
        {
            LimitAddressSpace(std::size_t{64} << 20);
            Gunzip(input);
        },
        testing::ExitedWithCode(3), "");
}

} // namespace
#endif

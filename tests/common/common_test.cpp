/*
 * Checks the small shared helpers one by one: numbers to text and back, line breaks unescaped in
 * place, work split in two parts, and a lock file. The tests share no state and can run in any
 * order. Those for text and numbers run tables of inputs through one function, with the limits of
 * 32 bits among them. The lock test works on real files, in a folder of its own that it removes at
 * the end.
 */
#include "common/FolderLock.h"
#include "common/IntToDecimal.h"
#include "common/ReadNumber.h"
#include "common/RunInTwo.h"
#include "common/UnescapeNewlines.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <limits>
#include <new>
#include <string>

// The lowest value is the delicate one: 2147483648 does not fit in an int32_t, so it cannot be
// negated in that type before its digits are written.
TEST(IntToDecimal, WritesPlainSignedDecimal)
{
    const struct
    {
        int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {-1, "-1"},
        {500, "500"},
        {-250, "-250"},
        {4444444, "4444444"},
        {std::numeric_limits<int32_t>::max(), "2147483647"},
        {std::numeric_limits<int32_t>::min(), "-2147483648"},
    };
    for (const auto& c : cases) {
        char buffer[kDecimalBufferSize];
        // Filled with a letter first, so that zeros after the text can only come from the
        // function.
        std::memset(buffer, 'x', sizeof buffer);
        IntToDecimal(c.value, buffer);
        EXPECT_STREQ(buffer, c.text) << c.value;
        // Everything after the text is zero.
        for (size_t i = std::strlen(c.text); i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], '\0') << c.value << " at " << i;
        EXPECT_EQ(DecimalText(c.value), c.text);
    }
}

TEST(GroupedDecimal, PutsACommaBetweenThousands)
{
    EXPECT_EQ(GroupedDecimal(0), "0");
    EXPECT_EQ(GroupedDecimal(999), "999");
    EXPECT_EQ(GroupedDecimal(1000), "1,000");
    EXPECT_EQ(GroupedDecimal(1234567), "1,234,567");
    // The sign does not count as a digit: six digits after it take one comma, and none follows the
    // minus.
    EXPECT_EQ(GroupedDecimal(-123456), "-123,456");
}

TEST(UnescapeNewlines, ReplacesBackslashNPairsInPlace)
{
    const struct
    {
        // Two characters are replaced by two, so each text keeps its length and the work can be
        // done in place.
        std::string in;
        std::string out;
    } cases[] = {
        {"First line\\nSecond line", "First line\r\nSecond line"},
        {"n at start", "n at start"},
        {"\\\\n", "\\\r\n"}, // backslash, backslash, n
        {"\\nn", "\r\nn"},   // the n after a replaced pair stays
        {"a\\", "a\\"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // A copy, because the function writes into the buffer it is given.
        std::string buffer = c.in;
        UnescapeNewlines(buffer.data(), static_cast<int32_t>(buffer.size()));
        EXPECT_EQ(buffer, c.out) << c.in;
    }
}

TEST(UnescapeNewlines, ScansPastTheTerminatingZero)
{
    char buffer[16] = {'a', '\0', '\\', 'n', 'b'};
    // The length decides where the scan ends, not the zero at index 1, so the pair at 2 and 3 is
    // still replaced.
    UnescapeNewlines(buffer, sizeof buffer);
    EXPECT_EQ(buffer[2], '\r');
    EXPECT_EQ(buffer[3], '\n');
}

TEST(ReadNumber, ReadsAsAtolDoes)
{
    const struct
    {
        const char* text;
        int32_t value;
    } cases[] = {
        {"42", 42},
        {" 42abc", 42},
        {"-7", -7},
        {"+5", 5},
        {"\t\r\n\v\f 9", 9},
        {"", 0},
        {"x", 0},
        {"-", 0},
        {"- 3", 0},
        {"3x", 3},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"4294967295", -1}, // wraps modulo 2^32
        {"4294967297", 1},
        {"65535", 65535},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
    // Kept out of the table because atol itself has no defined result for a null pointer.
    EXPECT_EQ(ReadNumber(nullptr), 0);
}

// Values past either limit stop at that limit instead of wrapping. The twenty nines exceed even 64
// bits, so a wider total alone would not give the right answer.
TEST(ReadNumber, SaturatesWhenAsked)
{
    const struct
    {
        const char* text;
        int32_t value;
    } cases[] = {
        {"2147483648", std::numeric_limits<int32_t>::max()},
        {"99999999999999999999", std::numeric_limits<int32_t>::max()},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"-2147483649", std::numeric_limits<int32_t>::min()},
        {"-99999999999999999999", std::numeric_limits<int32_t>::min()},
        {" 12", 12},
        {"-12", -12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadNumber(c.text, NumberOverflow::Saturate), c.value) << c.text;
}

// A refused number gives the value 0, but its digits are still passed over, so the end is where
// the next field's mark stands. Leading zeros count as characters taken and not towards the range:
// twenty zeros and a 7 take 21 and give 7. White space or a sign without digits is passed over
// too, and refused.
TEST(ReadNumber, RejectRefusesWhatLeavesThe32BitRange)
{
    const struct
    {
        const char* text;
        bool accepted;
        int32_t value;
        std::size_t taken; // characters before the end mark
    } cases[] = {
        {"2147483647|", true, 2147483647, 10},
        {"-2147483648|", true, std::numeric_limits<int32_t>::min(), 11},
        {"2147483648|", false, 0, 10},
        {"-2147483649|", false, 0, 11},
        {"000000000000000000007|", true, 7, 21},
        {"99999999999999999999|", false, 0, 20},
        {" \r\n+12|", true, 12, 6},
        {"  |", false, 0, 2},
        {"-|", false, 0, 1},
        {"|", false, 0, 0},
    };
    for (const auto& c : cases) {
        const NumberScan scan = ScanNumber(c.text, NumberOverflow::Reject);
        EXPECT_EQ(scan.accepted, c.accepted) << c.text;
        EXPECT_EQ(scan.value, c.value) << c.text;
        // Compares the pointers, not the texts: the end must point into the very string that was
        // scanned.
        EXPECT_EQ(scan.end, c.text + c.taken) << c.text;
    }
    // The other modes take the same characters and accept any digits.
    const char* const huge = "99999999999999999999|";
    for (const NumberOverflow mode : {NumberOverflow::Wrap, NumberOverflow::Saturate}) {
        const NumberScan scan = ScanNumber(huge, mode);
        EXPECT_TRUE(scan.accepted);
        EXPECT_EQ(scan.end, huge + 20);
        // ReadNumber must agree with the scan in both modes, whatever value the digits give.
        EXPECT_EQ(scan.value, ReadNumber(huge, mode));
    }
}

TEST(RunInTwo, HandsWhatEitherPartThrowsToTheCallerOnceBothAreDone)
{
    for (const unsigned failing : {0u, 1u}) {
        // Atomic, as the two parts may run at the same time.
        std::atomic<int> done{0};
        EXPECT_THROW(RunInTwo([&](unsigned part) {
                         // The failing part throws before it counts itself, so a count of 1 means
                         // that the other ran to its end before the exception reached the caller.
                         if (part == failing)
                             throw std::bad_alloc();
                         ++done;
                     }),
                     std::bad_alloc)
            << "part " << failing;
        EXPECT_EQ(done.load(), 1) << "part " << failing;
    }
}

TEST(FolderLock, IsHeldByOneAtATimeAndNamesItsHolder)
{
    // The process number in the name keeps test runs that go on at the same time out of each
    // other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrane-lock-" + std::to_string(::getpid()));
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "kestrane.lock").string();
    {
        // The inner block sets how long the lock is held: it is let go when this object is
        // destroyed at the closing brace.
        const FolderLock first(path.c_str());
        ASSERT_TRUE(first.Held());
        EXPECT_EQ(first.Holder(), static_cast<long>(::getpid()));
        std::ifstream written(path);
        std::string line;
        EXPECT_TRUE(std::getline(written, line));
        EXPECT_EQ(line, std::to_string(::getpid()));

        // A lock is held by an open file, so a second one fails even here.
        const FolderLock second(path.c_str());
        EXPECT_FALSE(second.Held());
        EXPECT_TRUE(second.HeldByOther());
        // The failed attempt can still tell who holds the lock.
        EXPECT_EQ(second.Holder(), static_cast<long>(::getpid()));
    }
    // Let go with its holder.
    const FolderLock again(path.c_str());
    EXPECT_TRUE(again.Held());

    // The folder in this path does not exist, so the file cannot be opened. That must not look
    // like a lock held by someone else: both answers are false, and the error tells the reason.
    const FolderLock nowhere((folder / "missing" / "kestrane.lock").string().c_str());
    EXPECT_FALSE(nowhere.Held());
    EXPECT_FALSE(nowhere.HeldByOther());
    EXPECT_EQ(nowhere.Error(), ENOENT);
    // The lock taken again is still open here; on POSIX systems an open file can be removed all
    // the same.
    std::filesystem::remove_all(folder);
}

// Catalogues of several megabytes, larger than the writer's buffer many times
// over, with every text at its length limit: the file holds exactly the
// syntax's bytes, loads back to the same records and saves to the same bytes.
#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "tests/catalogue/CatalogueTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int32_t kRecords = 1500;

// A text of exactly length bytes that differs from record to record, with
// LFs (written as CR LF, so that a record's bytes on disk and in memory
// differ) and lone CRs, and no "|" or backslash.
std::string LimitText(int32_t record, std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; text.size() < length; ++i) {
        const std::size_t k = i + static_cast<std::size_t>(record) * 7;
        text += k % 61 == 0 ? '\n' : k % 97 == 0 ? '\r' : static_cast<char>('A' + k % 26);
    }
    return text;
}

// The text as Save writes it: each LF as CR LF.
std::string OnDisk(const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

} // namespace

TEST(LargeCatalogue, SystemsAtTheLimitsRoundTripByteForByte)
{
    TempFolder folder;
    CSystem_List list;
    std::string expected;
    for (int32_t i = 0; i < kRecords; ++i) {
        const std::string name = LimitText(i, 49);
        // One description of nothing but LFs doubles on disk.
        const std::string description = i == kRecords / 2 ? std::string(4095, '\n') : LimitText(i + 1, 4095);
        const auto x = static_cast<int16_t>(i % 1001 - 500);
        const auto y = static_cast<int16_t>(500 - i % 1001);
        list.Add(i + 1, name.c_str(), description.c_str(), x, y);
        expected += "|" + std::to_string(i + 1) + "|" + std::to_string(x) + "|" + std::to_string(y) + "|" +
                    OnDisk(name) + "|" + OnDisk(description);
    }
    expected += "|";
    ASSERT_GT(expected.size(), std::size_t{5} << 20);

    const std::string first = folder.File("systems.dat");
    ASSERT_TRUE(list.Save(first.c_str()));
    ASSERT_EQ(ReadBytes(first), expected);

    CSystem_List loaded;
    loaded.Load(first.c_str());
    ASSERT_EQ(loaded.GetCount(), kRecords);
    for (int32_t i = 0; i < kRecords; ++i) {
        ASSERT_EQ(loaded.GetId(i), list.GetId(i));
        ASSERT_EQ(loaded.GetX(i), list.GetX(i));
        ASSERT_EQ(loaded.GetY(i), list.GetY(i));
        ASSERT_STREQ(loaded.GetName(i), list.GetName(i));
        ASSERT_STREQ(loaded.GetDescription(i), list.GetDescription(i));
    }
    const std::string second = folder.File("again.dat");
    ASSERT_TRUE(loaded.Save(second.c_str()));
    EXPECT_EQ(ReadBytes(second), expected);
}

TEST(LargeCatalogue, PlanetsAtTheLimitsRoundTripByteForByte)
{
    TempFolder folder;
    CPlanet_List list;
    std::string expected;
    for (int32_t i = 0; i < kRecords; ++i) {
        const std::string name = LimitText(i + 3, 49);
        const std::string description = LimitText(i + 5, 4095);
        const auto x = static_cast<int16_t>(i % 21 - 10);
        const auto type = static_cast<int16_t>(i % 8);
        list.Add(i + 1, name.c_str(), description.c_str(), x, x, 2147483647 - i, type);
        expected += "|" + std::to_string(i + 1) + "|" + std::to_string(x) + "|" + std::to_string(x) + "|" +
                    std::to_string(2147483647 - i) + "|" + std::to_string(type) + "|" + OnDisk(name) + "|" +
                    OnDisk(description);
    }
    expected += "|";

    const std::string first = folder.File("planets.dat");
    ASSERT_TRUE(list.Save(first.c_str()));
    ASSERT_EQ(ReadBytes(first), expected);
    CPlanet_List loaded;
    loaded.Load(first.c_str());
    ASSERT_EQ(loaded.GetCount(), kRecords);
    for (int32_t i = 0; i < kRecords; ++i) {
        ASSERT_EQ(loaded.GetSystemId(i), list.GetSystemId(i));
        ASSERT_EQ(loaded.GetType(i), list.GetType(i));
        ASSERT_STREQ(loaded.GetName(i), list.GetName(i));
        ASSERT_STREQ(loaded.GetDescription(i), list.GetDescription(i));
    }
    const std::string second = folder.File("again.dat");
    ASSERT_TRUE(loaded.Save(second.c_str()));
    EXPECT_EQ(ReadBytes(second), expected);
}

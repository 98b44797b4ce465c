/*
 * Checks how ParseFields splits a body at its bars and how AnswerFootprint adds up what a split
 * answer costs. Body turns a string into the VFile that both take. The table rows run through one
 * parameterized test, while separate tests cover a VFile as constructed and a body of 100,000
 * fields. In the expected results, a body without a bar at both ends comes back as a single field
 * with error 1.
 */
#include "web/FormatedRequest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The buffer is one byte longer than the text, and make_unique zeroes it, so a zero byte that
// length does not count follows the text.
VFile Body(const std::string& bytes)
{
    VFile body;
    body.data = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(body.data.get(), bytes.data(), bytes.size());
    body.length = static_cast<int32_t>(bytes.size());
    return body;
}

struct FieldsCase
{
    const char* name;
    std::string body;
    std::vector<std::string> fields;
    int16_t error;
};

// GoogleTest finds this by argument type and prints the case name in place of the raw fields.
void PrintTo(const FieldsCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseFieldsTable : public testing::TestWithParam<FieldsCase>
{
};

TEST_P(ParseFieldsTable, SplitsAtBars)
{
    const FieldsCase& c = GetParam();
    const VFile body = Body(c.body);
    const FormatedRequest request = ParseFields(body);
    EXPECT_EQ(request.fields, c.fields);
    EXPECT_EQ(request.count, c.fields.size());
    EXPECT_EQ(request.error, c.error);
    // The body stays with the caller, unchanged.
    EXPECT_EQ(std::string(body.data.get(), static_cast<std::size_t>(body.length)), c.body);
}

// Bodies that hold a zero byte give their size explicitly, since a plain literal would end at that
// byte: "|ab\0cd|ef|" is 10 bytes.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ParseFieldsTable,
    testing::Values(
        FieldsCase{"FiveFields", "|a||b c|12|-7|", {"a", "", "b c", "12", "-7"}, 0},
        FieldsCase{"TwoFields", "|a|b|", {"a", "b"}, 0}, FieldsCase{"OneEmptyField", "||", {""}, 0},
        FieldsCase{"SingleBar", "|", {}, 0}, FieldsCase{"NoOpeningBar", "a|b|", {"a|b|"}, 1},
        FieldsCase{"NoClosingBar", "|a|b", {"|a|b"}, 1}, FieldsCase{"EmptyBody", "", {""}, 1},
        FieldsCase{"LineBreakKept", "|line one\r\nline two|x|", {"line one\r\nline two", "x"}, 0},
        FieldsCase{"HighBytesKept", "|\xE9t\xE9\xFF|", {"\xE9t\xE9\xFF"}, 0},
        FieldsCase{"ZeroByteEndsFieldText", std::string("|ab\0cd|ef|", 10), {"ab", "ef"}, 0},
        FieldsCase{
            "CommunicationError", std::string("Communication Error!\0", 21), {"Communication Error!"}, 1},
        FieldsCase{"ErrorPage",
                   "<html><body>404 Not Found</body></html>",
                   {"<html><body>404 Not Found</body></html>"},
                   1},
        FieldsCase{"CutRightAfterABar", "|1|Alpha|desc|", {"1", "Alpha", "desc"}, 0}));

TEST(ParseFields, NewVFileIsAnEmptyUnframedBody)
{
    const FormatedRequest request = ParseFields(VFile{});
    EXPECT_EQ(request.count, 1u);
    ASSERT_EQ(request.fields.size(), 1u);
    EXPECT_EQ(request.fields[0], "");
    EXPECT_EQ(request.error, 1);
}

TEST(ParseFields, ManyFields)
{
    // Each field holds its own index, so checking the first and the last shows a lost or shifted
    // field.
    std::string body = "|";
    for (int i = 0; i < 100000; ++i)
        body += std::to_string(i) + "|";
    const FormatedRequest request = ParseFields(Body(body));
    ASSERT_EQ(request.count, 100000u);
    EXPECT_EQ(request.fields[0], "0");
    EXPECT_EQ(request.fields[99999], "99999");
    EXPECT_EQ(request.error, 0);
}

} // namespace

// What an answer costs once split and made into records: its bytes, eight a
// field, and per whole record its size and its texts as kept (cut, with their
// zero byte). Counting stops once past the limit.
TEST(AnswerFootprint, CountsTheBodyTheFieldsAndTheRecords)
{
    RecordShape pairs;
    pairs.fields = 2;
    pairs.recordBytes = 40;
    // In the cases below the first text costs at most one kept byte and its zero byte: "bc" adds 2
    // and an empty field adds 1. The default Text adds nothing.
    pairs.texts = {RecordShape::Text{1, 1}, RecordShape::Text{}};
    const int64_t noLimit = INT64_MAX;
    // A thousand bars enclose 999 empty fields, which make 499 whole records with one field left
    // over: 1000 + 7992 + 20459 = 29451.
    const struct
    {
        const char* name;
        std::string body;
        RecordShape records;
        int64_t limit;
        int64_t footprint;
    } cases[] = {
        {"unframed", "text", {}, noLimit, 4 + 8},
        {"fields only", "|a|bc|", {}, noLimit, 6 + 2 * 8},
        {"one record and a half", "|a|bc|d|", pairs, noLimit, 8 + 3 * 8 + 40 + 2},
        {"all bars", std::string(1000, '|'), pairs, noLimit, 1000 + 999 * 8 + 499 * (40 + 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnswerFootprint(Body(c.body), c.records, c.limit), c.footprint) << c.name;
    // A field and a record at most past the limit, not the whole 29,451.
    const int64_t stopped = AnswerFootprint(Body(std::string(1000, '|')), pairs, 2000);
    EXPECT_GT(stopped, 2000);
    EXPECT_LE(stopped, 2000 + 8 + 1 + 40);
}

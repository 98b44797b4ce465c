/*
 * Holds the CSV writer and reader to exact text and to each other. Rows are written by
 * AppendCsvRow through the Written helper and read back by ReadCsv, so a cell has to survive both
 * the quoting and the apostrophe guard. Tables of damaged texts check that a failed read gives a
 * line and a reason but no rows. IsUtf8 is checked by itself for the offset it reports.
 */
#include "common/CsvTable.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Written(const std::vector<std::string>& cells, CsvColumns textColumns = kAllCsvColumns)
{
    // The views borrow the cells' bytes, so cells has to outlive the AppendCsvRow call.
    std::vector<std::string_view> views(cells.begin(), cells.end());
    std::string out;
    AppendCsvRow(out, views, textColumns);
    return out;
}

} // namespace

TEST(CsvTable, AwkwardTextsReadBackAsWritten)
{
    const std::string longText(10000, 'k');
    // A text that opens with = + - @ tab or CR gets an apostrophe and quotes. One where
    // apostrophes lead up to such a character gets one more, so that reading can take off exactly
    // one: '=x is written ''=x, while 'plain stays as it is.
    const struct
    {
        std::string text;
        std::string written; // the cell as it stands in the file
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a, b", "\"a, b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"first\nsecond", "\"first\nsecond\""},
        {"first\r\nsecond\r\n", "\"first\r\nsecond\r\n\""},
        {"Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC",
         "Caf\xC3\xA9 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC"},
        {"=SUM(A1:A2)", "\"'=SUM(A1:A2)\""},
        {"+1", "\"'+1\""},
        {"-1", "\"'-1\""},
        {"@cmd", "\"'@cmd\""},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {"'=x", "\"''=x\""},
        {"''-x", "\"'''-x\""},
        {"'plain", "'plain"},
        {"a=b", "a=b"},
        {" =x", " =x"},
        {longText, longText},
    };
    for (const auto& c : cases) {
        const std::string line = Written({"first", c.text, "last"});
        EXPECT_EQ(line, "first," + c.written + ",last\r\n") << c.text;
        std::vector<CsvRow> rows;
        CsvError error;
        // The line is read twice over so that the second row shows where the first one ended, even
        // when the cell holds line breaks.
        ASSERT_TRUE(ReadCsv(line + line, rows, &error)) << c.text << ": " << error.reason;
        ASSERT_EQ(rows.size(), 2u) << c.text;
        EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"first", c.text, "last"})) << c.text;
        EXPECT_EQ(UnguardCsvText(GuardCsvText(c.text)), c.text);
    }
}

TEST(CsvTable, NumberColumnsGoUnguarded)
{
    // Bit 0 is the first column: 0b101 makes columns 0 and 2 text, so -12 between them stays a
    // bare number.
    const CsvColumns textOnly = 0b101;
    EXPECT_EQ(Written({"-x", "-12", "=y"}, textOnly), "\"'-x\",-12,\"'=y\"\r\n");
    std::vector<CsvRow> rows;
    ASSERT_TRUE(ReadCsv("'-x,'-12\n", rows, nullptr, {.textColumns = 0b01}));
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"-x", "'-12"}));
}

TEST(CsvTable, ReadsLineEndingsBlankLinesAndAByteOrderMark)
{
    std::vector<CsvRow> rows;
    ASSERT_TRUE(ReadCsv("\xEF\xBB\xBF"
                        "a,b\n\r\n\"x\ny\",\n\"\"\r\nlast",
                        rows));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rows[1].line, 3u);
    EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"x\ny", ""}));
    EXPECT_EQ(rows[2].line, 5u);
    EXPECT_EQ(rows[2].cells, (std::vector<std::string>{""}));
    EXPECT_EQ(rows[3].cells, (std::vector<std::string>{"last"}));
    // rows still holds four rows here, so this also shows that a read clears what was there.
    EXPECT_TRUE(ReadCsv("", rows));
    EXPECT_TRUE(rows.empty());
}

TEST(CsvTable, DamagedTextsSayLineAndReason)
{
    const struct
    {
        // An unclosed quote is reported at the line where it opens, not where the text ends.
        std::string text;
        std::size_t line;
        std::string reason;
    } cases[] = {
        {"a,b\nc,\"open\nstill open\n", 2, "a quoted field is not closed"},
        {"a,b\nc,d\"e\n", 2, "a quote inside a field that does not start with one"},
        {"a\n\"x\"y,b\n", 2, "text follows the closing quote of a field"},
        {"a\n\"multi\nline\"\rb\n", 3, "a carriage return without a line feed outside quotes"},
        {"a\n\"a note of lines\nlong enough\nto be read\nin blocks\n\"x\n", 6,
         "text follows the closing quote of a field"},
        {"a\nb\nCaf\xE9\n", 3, "the text is not UTF-8"},
        {"a\n\xC0\x80\n", 2, "the text is not UTF-8"},
        {"\xED\xA0\x80", 1, "the text is not UTF-8"},
        {"a\nb\nc\nd\n", 4, "more than 3 rows"},
    };
    for (const auto& c : cases) {
        std::vector<CsvRow> rows;
        CsvError error;
        EXPECT_FALSE(ReadCsv(c.text, rows, &error, {.maxRows = 3})) << c.text;
        EXPECT_TRUE(rows.empty()) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.reason, c.reason) << c.text;
    }
}

TEST(CsvTable, TellsWellFormedUtf8)
{
    const struct
    {
        std::string text;
        bool good;
        // The offset is where the first bad sequence starts, and 0 for good text. In the last case
        // 7 letters, 2 bytes of é and 3 letters put the bad byte at 12.
        std::size_t offset;
    } cases[] = {
        {"plain ascii text, long enough for blocks", true, 0},
        {"\xF0\x9F\x9A\x80 \xF4\x8F\xBF\xBF", true, 0},
        {"abcdefgh\xE2\x82", false, 8},
        {"\xF4\x90\x80\x80", false, 0},
        {"ab\xE0\x80\x80", false, 2},
        {"ab\x80", false, 2},
        {"abcdefg\xC3\xA9hij\xFFklmnopq", false, 12},
    };
    for (const auto& c : cases) {
        std::size_t offset = 0;
        EXPECT_EQ(IsUtf8(c.text, &offset), c.good) << c.text;
        EXPECT_EQ(offset, c.offset) << c.text;
    }
}

TEST(CsvTable, AByteOrderMarkOpeningTheFirstCellIsKept)
{
    const std::string cell = "\xEF\xBB\xBFx";
    const std::string text = Written({cell, "y"});
    // The quotes keep the mark from being the first bytes of the text, where ReadCsv would skip
    // it.
    EXPECT_EQ(text, "\"" + cell + "\",y\r\n");
    std::vector<CsvRow> rows;
    ASSERT_TRUE(ReadCsv(text, rows));
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{cell, "y"}));
}

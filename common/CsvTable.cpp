#include "common/CsvTable.h"

#include "common/IntToDecimal.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

bool StartsFormula(char c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// A cell needs the guard when it starts a formula, or when it starts with
// apostrophes in front of one (so that taking one away on reading never
// changes a cell that had none added).
bool NeedsGuard(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == '\'')
        ++i;
    return i < text.size() && StartsFormula(text[i]);
}

bool IsText(CsvColumns columns, std::size_t column)
{
    return column >= 64 || (columns >> column & 1) != 0;
}

// The bytes that end an unquoted field or need quotes: comma, quote, CR, LF.
constexpr bool IsSpecial(char c)
{
    return c == ',' || c == '"' || c == '\r' || c == '\n';
}

// Whether any of the eight bytes of block is c.
constexpr bool Holds(std::uint64_t block, unsigned char c)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const std::uint64_t x = block ^ (kOnes * c);
    return ((x - kOnes) & ~x & 0x8080808080808080ull) != 0;
}

// The first special byte at or after from, or the text's size. Notes run to
// thousands of bytes, so eight bytes are looked at a time until a block holds
// one; find_first_of would search the set for every byte.
std::size_t FindSpecial(std::string_view text, std::size_t from)
{
    const char* bytes = text.data();
    std::size_t i = from;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t block;
        std::memcpy(&block, bytes + i, 8);
        if (Holds(block, ',') || Holds(block, '"') || Holds(block, '\r') || Holds(block, '\n'))
            break;
    }
    while (i < text.size() && !IsSpecial(bytes[i]))
        ++i;
    return i;
}

bool NeedsQuotes(std::string_view text)
{
    return FindSpecial(text, 0) < text.size();
}

void AppendQuoted(std::string& out, std::string_view guard, std::string_view text)
{
    out += '"';
    out += guard;
    std::size_t from = 0;
    for (std::size_t quote = text.find('"'); quote != std::string_view::npos; quote = text.find('"', from)) {
        out.append(text.data() + from, quote + 1 - from);
        out += '"';
        from = quote + 1;
    }
    out.append(text.data() + from, text.size() - from);
    out += '"';
}

// The line feeds in text, counted eight bytes at a time: a note runs to
// thousands of bytes.
std::size_t LineFeeds(std::string_view text)
{
    constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Full;
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t block;
        std::memcpy(&block, text.data() + i, 8);
        const std::uint64_t x = block ^ 0x0A0A0A0A0A0A0A0Aull;
        // The high bit of each byte of x that is zero, and of no other;
        // shifted down to one a byte, the product's top byte adds them up.
        const std::uint64_t zeros = ~(((x & kLows) + kLows) | x | kLows);
        count += static_cast<std::size_t>(((zeros >> 7) * 0x0101010101010101ull) >> 56);
    }
    for (; i < text.size(); ++i)
        count += text[i] == '\n';
    return count;
}

std::string RowCount(std::size_t count)
{
    return DecimalText(count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count));
}

std::size_t LineAt(std::string_view text, std::size_t offset)
{
    std::size_t line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

class Reader final
{
public:
    Reader(std::string_view text, const CsvReadOptions& options, CsvRowReader& rows)
        : text_(text), options_(options), rows_(rows)
    {
    }

    bool Read(CsvError& error);

private:
    // A cell's text: a piece of the text read, or of copies_ for a quoted
    // cell whose doubled quotes were made single.
    struct Cell
    {
        std::size_t from = 0;
        std::size_t size = 0;
        bool copied = false;
    };

    bool Fail(CsvError& error, std::string reason)
    {
        error.line = line_;
        error.reason = std::move(reason);
        return false;
    }
    bool ReadQuoted(Cell& cell, CsvError& error);
    void EndCell(Cell cell);
    bool EndRow(bool quoted, CsvError& error);
    std::string_view View(const Cell& cell) const
    {
        return cell.copied ? std::string_view(copies_).substr(cell.from, cell.size)
                           : text_.substr(cell.from, cell.size);
    }

    std::string_view text_;
    const CsvReadOptions& options_;
    CsvRowReader& rows_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    // The row being read: the line it starts on and its cells so far.
    std::size_t rowLine_ = 1;
    std::vector<Cell> cells_;
    std::string copies_;
    std::vector<std::string_view> views_;
    std::string reason_;
    std::size_t rowCount_ = 0;
};

void Reader::EndCell(Cell cell)
{
    if (IsText(options_.textColumns, cells_.size())) {
        const std::string_view text = View(cell);
        const std::size_t guard = text.size() - UnguardCsvText(text).size();
        cell.from += guard;
        cell.size -= guard;
    }
    cells_.push_back(cell);
}

bool Reader::EndRow(bool quoted, CsvError& error)
{
    const bool blank = !quoted && cells_.size() == 1 && cells_[0].size == 0;
    if (!blank) {
        if (rowCount_ >= options_.maxRows) {
            line_ = rowLine_;
            return Fail(error, "more than " + RowCount(options_.maxRows) + " rows");
        }
        ++rowCount_;
        views_.clear();
        for (const Cell& cell : cells_)
            views_.push_back(View(cell));
        reason_.clear();
        if (!rows_.Row(rowLine_, views_, reason_)) {
            line_ = rowLine_;
            return Fail(error, reason_);
        }
    }
    cells_.clear();
    copies_.clear();
    return true;
}

bool Reader::ReadQuoted(Cell& cell, CsvError& error)
{
    const std::size_t startLine = line_;
    ++at_; // the opening quote
    const std::size_t start = at_;
    bool copied = false;
    const std::size_t copyFrom = copies_.size();
    for (;;) {
        const std::size_t quote = text_.find('"', at_);
        if (quote == std::string_view::npos) {
            line_ = startLine;
            return Fail(error, "a quoted field is not closed");
        }
        line_ += LineFeeds(text_.substr(at_, quote - at_));
        if (quote + 1 < text_.size() && text_[quote + 1] == '"') {
            // A doubled quote: from here on the cell is a copy, with one quote.
            const std::size_t from = copied ? at_ : start;
            copies_.append(text_.data() + from, quote + 1 - from);
            copied = true;
            at_ = quote + 2;
            continue;
        }
        if (copied) {
            copies_.append(text_.data() + at_, quote - at_);
            cell = {copyFrom, copies_.size() - copyFrom, true};
        } else {
            cell = {start, quote - start, false};
        }
        at_ = quote + 1;
        if (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\r' && text_[at_] != '\n')
            return Fail(error, "text follows the closing quote of a field");
        return true;
    }
}

bool Reader::Read(CsvError& error)
{
    if (text_.starts_with("\xEF\xBB\xBF"))
        at_ = 3;
    bool rowStarted = false;
    bool quoted = false; // a row of one empty quoted field is no blank line
    while (at_ < text_.size()) {
        if (!rowStarted) {
            rowLine_ = line_;
            rowStarted = true;
        }
        Cell cell;
        if (text_[at_] == '"') {
            quoted = true;
            if (!ReadQuoted(cell, error))
                return false;
        } else {
            const std::size_t stop = FindSpecial(text_, at_);
            cell = {at_, stop - at_, false};
            at_ = stop;
            if (at_ < text_.size() && text_[at_] == '"')
                return Fail(error, "a quote inside a field that does not start with one");
        }
        EndCell(cell);
        if (at_ >= text_.size())
            break;
        const char separator = text_[at_++];
        if (separator == ',')
            continue;
        if (separator == '\r') {
            if (at_ >= text_.size() || text_[at_] != '\n')
                return Fail(error, "a carriage return without a line feed outside quotes");
            ++at_;
        }
        ++line_;
        if (!EndRow(quoted, error))
            return false;
        rowStarted = false;
        quoted = false;
    }
    return !rowStarted || EndRow(quoted, error);
}

// Keeps every row read as strings.
class RowKeeper final : public CsvRowReader
{
public:
    explicit RowKeeper(std::vector<CsvRow>& rows) : rows_(rows) {}

    bool Row(std::size_t line, std::span<const std::string_view> cells, std::string&) override
    {
        CsvRow& row = rows_.emplace_back();
        row.line = line;
        row.cells.assign(cells.begin(), cells.end());
        return true;
    }

private:
    std::vector<CsvRow>& rows_;
};

} // namespace

bool IsUtf8(std::string_view text, std::size_t* offset)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Eight ASCII bytes at a time, and straight to the first byte that
        // is not.
        if (i + 8 <= size) {
            std::uint64_t block;
            std::memcpy(&block, bytes + i, 8);
            const std::uint64_t high = block & 0x8080808080808080ull;
            if (high == 0) {
                i += 8;
                continue;
            }
            if constexpr (std::endian::native == std::endian::little)
                i += static_cast<std::size_t>(std::countr_zero(high)) / 8;
        }
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // no overlong forms
            else if (c == 0xED)
                high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F; // nothing past U+10FFFF
        }
        bool good = length != 0 && i + length <= size;
        for (std::size_t k = 1; good && k < length; ++k) {
            const unsigned char next = bytes[i + k];
            good = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        }
        if (!good) {
            if (offset)
                *offset = i;
            return false;
        }
        i += length;
    }
    return true;
}

bool ReadCsvRows(std::string_view text, CsvRowReader& reader, CsvError* error, const CsvReadOptions& options)
{
    CsvError local;
    CsvError& failure = error ? *error : local;
    failure = CsvError{};
    std::size_t bad = 0;
    if (!IsUtf8(text, &bad)) {
        failure.line = LineAt(text, bad);
        failure.reason = "the text is not UTF-8";
        return false;
    }
    return Reader(text, options, reader).Read(failure);
}

bool ReadCsv(std::string_view text, std::vector<CsvRow>& rows, CsvError* error, const CsvReadOptions& options)
{
    rows.clear();
    RowKeeper keeper(rows);
    if (!ReadCsvRows(text, keeper, error, options)) {
        rows.clear();
        return false;
    }
    return true;
}

void AppendCsvRow(std::string& out, std::span<const std::string_view> cells, CsvColumns textColumns)
{
    // A byte-order mark that would open the text is skipped by the reader:
    // a first cell starting with one goes between quotes.
    const bool opensText = out.empty();
    for (std::size_t column = 0; column < cells.size(); ++column) {
        if (column != 0)
            out += ',';
        const std::string_view text = cells[column];
        const bool guard = IsText(textColumns, column) && NeedsGuard(text);
        const bool mark = opensText && column == 0 && text.starts_with("\xEF\xBB\xBF");
        if (guard || mark || NeedsQuotes(text))
            AppendQuoted(out, guard ? "'" : "", text);
        else
            out += text;
    }
    // A record of one empty cell would read back as a blank line.
    if (cells.size() == 1 && cells[0].empty())
        out += "\"\"";
    out += "\r\n";
}

std::string GuardCsvText(std::string_view text)
{
    return NeedsGuard(text) ? "'" + std::string(text) : std::string(text);
}

std::string_view UnguardCsvText(std::string_view cell)
{
    if (!cell.empty() && cell[0] == '\'' && NeedsGuard(cell.substr(1)))
        return cell.substr(1);
    return cell;
}

#include "common/CsvTable.h"

#include "common/IntToDecimal.h"

#include <cstdint>
#include <cstring>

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

bool NeedsQuotes(std::string_view text)
{
    return text.find_first_of(",\"\r\n") != std::string_view::npos;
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
    Reader(std::string_view text, const CsvReadOptions& options) : text_(text), options_(options) {}

    bool Read(std::vector<CsvRow>& rows, CsvError& error);

private:
    bool Fail(CsvError& error, std::string reason)
    {
        error.line = line_;
        error.reason = std::move(reason);
        return false;
    }
    bool ReadQuoted(std::string& cell, CsvError& error);
    bool Keep(std::vector<CsvRow>& rows, CsvRow& row, bool quoted, CsvError& error);
    void EndCell(CsvRow& row, std::string& cell);

    std::string_view text_;
    const CsvReadOptions& options_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

void Reader::EndCell(CsvRow& row, std::string& cell)
{
    if (IsText(options_.textColumns, row.cells.size())) {
        std::string_view kept = UnguardCsvText(cell);
        if (kept.size() != cell.size())
            cell.erase(0, cell.size() - kept.size());
    }
    row.cells.push_back(std::move(cell));
    cell.clear();
}

bool Reader::Keep(std::vector<CsvRow>& rows, CsvRow& row, bool quoted, CsvError& error)
{
    if (!quoted && row.cells.size() == 1 && row.cells[0].empty())
        return true; // an empty line
    if (rows.size() >= options_.maxRows) {
        line_ = row.line;
        return Fail(error, "more than " + RowCount(options_.maxRows) + " rows");
    }
    rows.push_back(std::move(row));
    return true;
}

bool Reader::ReadQuoted(std::string& cell, CsvError& error)
{
    const std::size_t startLine = line_;
    ++at_; // the opening quote
    for (;;) {
        const std::size_t quote = text_.find('"', at_);
        if (quote == std::string_view::npos) {
            line_ = startLine;
            return Fail(error, "a quoted field is not closed");
        }
        for (std::size_t i = at_; i < quote; ++i)
            line_ += text_[i] == '\n';
        cell.append(text_.data() + at_, quote - at_);
        at_ = quote + 1;
        if (at_ < text_.size() && text_[at_] == '"') {
            cell += '"';
            ++at_;
            continue;
        }
        if (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\r' && text_[at_] != '\n')
            return Fail(error, "text follows the closing quote of a field");
        return true;
    }
}

bool Reader::Read(std::vector<CsvRow>& rows, CsvError& error)
{
    if (text_.starts_with("\xEF\xBB\xBF"))
        at_ = 3;
    std::string cell;
    CsvRow row;
    bool rowStarted = false;
    bool quoted = false; // a row of one empty quoted field is no blank line
    while (at_ < text_.size()) {
        if (!rowStarted) {
            row.line = line_;
            rowStarted = true;
        }
        if (text_[at_] == '"') {
            quoted = true;
            if (!ReadQuoted(cell, error))
                return false;
        } else {
            const std::size_t end = text_.find_first_of(",\r\n\"", at_);
            const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
            cell.assign(text_.data() + at_, stop - at_);
            at_ = stop;
            if (at_ < text_.size() && text_[at_] == '"')
                return Fail(error, "a quote inside a field that does not start with one");
        }
        EndCell(row, cell);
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
        if (!Keep(rows, row, quoted, error))
            return false;
        row = CsvRow{};
        rowStarted = false;
        quoted = false;
    }
    return !rowStarted || Keep(rows, row, quoted, error);
}

} // namespace

bool IsUtf8(std::string_view text, std::size_t* offset)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= size) {
            std::uint64_t block;
            std::memcpy(&block, bytes + i, 8);
            if ((block & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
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

bool ReadCsv(std::string_view text, std::vector<CsvRow>& rows, CsvError* error, const CsvReadOptions& options)
{
    rows.clear();
    CsvError local;
    CsvError& failure = error ? *error : local;
    failure = CsvError{};
    std::size_t bad = 0;
    if (!IsUtf8(text, &bad)) {
        failure.line = LineAt(text, bad);
        failure.reason = "the text is not UTF-8";
        return false;
    }
    Reader reader(text, options);
    if (!reader.Read(rows, failure)) {
        rows.clear();
        return false;
    }
    return true;
}

void AppendCsvRow(std::string& out, std::span<const std::string_view> cells, CsvColumns textColumns)
{
    for (std::size_t column = 0; column < cells.size(); ++column) {
        if (column != 0)
            out += ',';
        const std::string_view text = cells[column];
        const bool guard = IsText(textColumns, column) && NeedsGuard(text);
        if (guard || NeedsQuotes(text))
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

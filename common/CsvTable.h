#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Tables kept as CSV (RFC 4180) in UTF-8: fields split by commas, records by
// CR LF (a lone LF is read too), a field holding a comma, a quote or a line
// break written between double quotes with its quotes doubled.
//
// Text a player or a server wrote may start with a character a spreadsheet
// takes for the start of a formula ("=", "+", "-", "@", a tab or a carriage
// return). Such a cell in a text column is written with an apostrophe in
// front, so the spreadsheet shows it as text, and reading takes the
// apostrophe away again: the text read back is the text written, whatever it
// is.

// Bit n set: column n holds text and gets the formula guard. Columns past 63
// count as text.
using CsvColumns = std::uint64_t;
inline constexpr CsvColumns kAllCsvColumns = ~CsvColumns{0};

// One record and the line of the file it starts on (from 1).
struct CsvRow
{
    std::size_t line = 0;
    std::vector<std::string> cells;
};

// Why a text could not be read: the line (from 1) and the reason in words.
struct CsvError
{
    std::size_t line = 0;
    std::string reason;
};

struct CsvReadOptions
{
    // More records than this make the read fail.
    std::size_t maxRows = std::numeric_limits<std::size_t>::max();
    // The columns whose formula guard is taken away.
    CsvColumns textColumns = kAllCsvColumns;
};

// Reads a whole text into rows (a UTF-8 byte-order mark at its start is
// skipped; an empty line gives no row). False, with rows left empty and
// error, when given, saying where and why, for a text that is not UTF-8, a
// quote where none may be, a quoted field that never ends, a carriage return
// alone outside quotes, or more rows than allowed.
bool ReadCsv(std::string_view text, std::vector<CsvRow>& rows, CsvError* error = nullptr,
             const CsvReadOptions& options = {});

// Takes the rows of a text one by one as ReadCsvRows reads them: the row's
// first line and its cells, which stay valid only until Row returns. Row
// returns false, with the reason in reason, to stop the read there; the read
// then fails at the row's line.
class CsvRowReader
{
public:
    virtual bool Row(std::size_t line, std::span<const std::string_view> cells, std::string& reason) = 0;

protected:
    ~CsvRowReader() = default;
};

// Reads a whole text as ReadCsv does, handing each row to reader as soon as
// it is read, without copying a cell that holds no doubled quote. False, with
// error, when given, saying where and why, for what makes ReadCsv fail or
// what reader refused; the rows before it have been handed over.
bool ReadCsvRows(std::string_view text, CsvRowReader& reader, CsvError* error = nullptr,
                 const CsvReadOptions& options = {});

// Appends one record, ended by CR LF, to out.
void AppendCsvRow(std::string& out, std::span<const std::string_view> cells,
                  CsvColumns textColumns = kAllCsvColumns);

// The cell as written in a text column (an apostrophe in front where the
// guard needs one), and back. UnguardCsvText(GuardCsvText(s)) == s for any s.
std::string GuardCsvText(std::string_view text);
std::string_view UnguardCsvText(std::string_view cell);

// Whether text is well-formed UTF-8; when not, offset (if given) gets the
// position of the first byte that is wrong.
bool IsUtf8(std::string_view text, std::size_t* offset = nullptr);

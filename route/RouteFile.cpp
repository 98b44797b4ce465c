/*
 * Turns a route into CSV or tab-separated text and reads the CSV back into stops. Both writers
 * share ForEachRow, which supplies the cells in header order, and differ in how they join and
 * protect them. Reading goes from the file's bytes through the CSV parser to checks on the header
 * and on each row, and the first fault ends it with a line and a reason. Names are UTF-8 in the
 * text and Windows-1252 in the stops, so they are converted in both directions.
 */
#include "route/RouteFile.h"

#include "common/Cp1252.h"
#include "common/CsvTable.h"
#include "common/DurableFile.h"
#include "common/InputFile.h"
#include "common/IntToDecimal.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kColumns = 7;
// Only the name is text a spreadsheet could take for a formula.
constexpr CsvColumns kNameColumn = CsvColumns{1} << 2;

// to_chars writes no terminator, so the string is built from the end pointer. The longest value,
// the lowest int64_t, takes 20 characters and fits.
std::string Int64Text(int64_t value)
{
    std::array<char, 24> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return std::string(text.data(), end);
}

// Each stop's cells, in the header's order, the name in UTF-8.
template <typename Row> void ForEachRow(const Route& route, Row row)
{
    for (int32_t i = 0; i < route.Count(); ++i) {
        const RouteStop& stop = route.Stops()[static_cast<std::size_t>(i)];
        row(std::array<std::string, kColumns>{
            DecimalText(i + 1), DecimalText(stop.id), Cp1252ToUtf8(stop.name), DecimalText(stop.x),
            DecimalText(stop.y), Int64Text(route.LegSeconds(i)), Int64Text(route.ArriveSeconds(i))});
    }
}

// The whole cell must be the number: from_chars stops at the first character it can't use, so
// "12a" is refused because at falls short of end. An empty cell, a leading space or plus sign, and
// a value beyond int64_t are refused too.
bool ReadInteger(const std::string& cell, int64_t& value)
{
    const char* end = cell.data() + cell.size();
    const auto [at, error] = std::from_chars(cell.data(), end, value);
    return error == std::errc() && at == end && !cell.empty();
}

// Builds a fresh result, so stops read before the fault are dropped and a caller never gets half a
// route.
RouteRead Failure(std::size_t line, std::string reason)
{
    RouteRead read;
    read.ok = false;
    read.line = line;
    read.reason = std::move(reason);
    return read;
}

} // namespace

std::string RouteCsv(const Route& route)
{
    std::string out = kRouteHeader;
    out += "\r\n";
    ForEachRow(route, [&out](const std::array<std::string, kColumns>& cells) {
        // The views point into cells, which lives until this call returns, so AppendCsvRow gets
        // them while the strings still exist.
        const std::array<std::string_view, kColumns> views{cells[0], cells[1], cells[2], cells[3],
                                                           cells[4], cells[5], cells[6]};
        AppendCsvRow(out, views, kNameColumn);
    });
    return out;
}

std::string RouteTsv(const Route& route)
{
    std::string out = kRouteHeader;
    for (char& c : out)
        if (c == ',')
            c = '\t';
    out += '\n';
    // The cells are taken by value because the name is edited before it is written.
    ForEachRow(route, [&out](std::array<std::string, kColumns> cells) {
        // A name holds no tab or line break that would split its cell.
        for (char& c : cells[2])
            if (c == '\t' || c == '\r' || c == '\n')
                c = ' ';
        // Done after the replacement, so the guard judges the text as it will be pasted.
        cells[2] = GuardCsvText(cells[2]);
        for (std::size_t k = 0; k < kColumns; ++k) {
            out += cells[k];
            out += k + 1 < kColumns ? '\t' : '\n';
        }
    });
    return out;
}

bool SaveRoute(const char* path, const Route& route, std::string* reason)
{
    const std::string text = RouteCsv(route);
    return SaveFileDurably(path, text.data(), text.size(), WhenFolderRefuses::WriteInPlace, reason);
}

RouteRead ReadRouteCsv(std::string_view text)
{
    std::vector<CsvRow> rows;
    CsvError error;
    CsvReadOptions options;
    // The header counts as a row, so one more is allowed than there may be stops.
    options.maxRows = kMaxRouteRows + 1;
    options.textColumns = kNameColumn;
    if (!ReadCsv(text, rows, &error, options))
        return Failure(error.line, error.reason);
    if (rows.empty())
        return Failure(1, "the file has no header");
    std::string header;
    for (const std::string& cell : rows[0].cells)
        header += (header.empty() ? "" : ",") + cell;
    if (header != kRouteHeader)
        return Failure(rows[0].line, std::string("the header is not ") + kRouteHeader);

    RouteRead read;
    read.stops.reserve(rows.size() - 1);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        if (row.cells.size() != kColumns)
            return Failure(row.line,
                           DecimalText(static_cast<int32_t>(row.cells.size())) + " cells where a stop has 7");
        std::array<int64_t, kColumns> numbers{};
        // Column 2 is the name and is left out. The stop number and the two times must be whole
        // numbers but are not kept: row order gives the position, and Route works out the times
        // itself.
        for (const std::size_t k : {0, 1, 3, 4, 5, 6})
            if (!ReadInteger(row.cells[k], numbers[k]))
                return Failure(row.line, "\"" + row.cells[k] + "\" is not a whole number");
        // Checked while still 64 bits wide, so the casts to int32_t below can't cut a large value
        // down to one that looks valid.
        if (numbers[1] < 1 || numbers[1] > INT32_MAX)
            return Failure(row.line, "the id " + row.cells[1] + " is not a system's id");
        for (const std::size_t k : {3, 4})
            if (numbers[k] < -500 || numbers[k] > 500)
                return Failure(row.line, "the place " + row.cells[k] + " lies outside the galaxy");
        // The index starts at -1 because the file says nothing about the catalogue; Route::Match
        // fills it in.
        read.stops.push_back(RouteStop{static_cast<int32_t>(numbers[1]), Utf8ToCp1252(row.cells[2]),
                                       static_cast<int32_t>(numbers[3]), static_cast<int32_t>(numbers[4]),
                                       -1});
    }
    return read;
}

RouteRead ReadRouteFile(const char* path)
{
    InputFile file(path);
    if (!file.IsOpen()) {
        if (file.OpenError() == ENOENT)
            return {};
        return Failure(0, std::strerror(file.OpenError()));
    }
    std::string text;
    char buffer[65536];
    for (std::size_t got = file.Read(buffer, sizeof buffer); got > 0; got = file.Read(buffer, sizeof buffer))
        text.append(buffer, got);
    // A read of 0 bytes ends the loop at the end of the file and on an error alike, so this has to
    // be asked before the text is parsed; a cut-off file could otherwise pass as a shorter route.
    if (file.Failed())
        return Failure(0, "the file could not be read");
    return ReadRouteCsv(text);
}

// Reads arbitrary bytes as CSV; whatever reads, written again, reads back to
// the same rows, and any cell survives the formula guard unchanged.

#include "common/CsvTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (UnguardCsvText(GuardCsvText(text)) != text)
        __builtin_trap();
    std::vector<CsvRow> rows;
    CsvError error;
    if (!ReadCsv(text, rows, &error, {.maxRows = 1000, .textColumns = 0b1010})) {
        if (!rows.empty() || error.line == 0 || error.reason.empty())
            __builtin_trap();
        return 0;
    }
    std::string written;
    for (const CsvRow& row : rows) {
        const std::vector<std::string_view> cells(row.cells.begin(), row.cells.end());
        AppendCsvRow(written, cells, 0b1010);
    }
    std::vector<CsvRow> again;
    if (!ReadCsv(written, again, nullptr, {.maxRows = 1000, .textColumns = 0b1010}) ||
        again.size() != rows.size())
        __builtin_trap();
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (again[r].cells != rows[r].cells)
            __builtin_trap();
    return 0;
}

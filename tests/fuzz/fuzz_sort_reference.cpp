// Orders lists of names with many equals and compares SortByName with the
// selection sort that defines the order, record for record.
#include "tests/fuzz/Differential.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    return differential::AbortOn(differential::CheckSortByName(data, size));
}

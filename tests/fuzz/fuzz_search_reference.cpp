// Searches small catalogues of look-alike names and planets with the Find
// window's search and compares every result with a plain scan of the names.
#include "tests/fuzz/Differential.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    return differential::AbortOn(differential::CheckSearch(data, size));
}

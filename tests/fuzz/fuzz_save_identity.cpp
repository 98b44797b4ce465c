// Saves random records (files past the writer's buffer, texts at their limits),
// loads them and saves again: same records, same bytes.
#include "tests/fuzz/Differential.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    return differential::AbortOn(differential::CheckSaveLoadSave(data, size));
}

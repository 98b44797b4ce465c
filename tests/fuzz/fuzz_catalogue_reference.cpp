// Reads arbitrary bytes as systems.dat and as planets.dat and compares the
// records with those of a byte-by-byte reference reader of the file syntax.
#include "tests/fuzz/Differential.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    return differential::AbortOn(differential::CheckCatalogueReader(data, size));
}

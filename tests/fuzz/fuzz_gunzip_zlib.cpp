// Decodes gzip members that zlib made from fuzzed texts, followed by a fuzzed
// tail, and compares GunzipBuffer's output with zlib's own inflate.
#include "tests/fuzz/Differential.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    return differential::AbortOn(differential::CheckGunzip(data, size));
}

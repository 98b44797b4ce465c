// Reads a number text with ReadNumber in both overflow modes against strtoll
// and plain modulo arithmetic, and as a catalogue identifier on both of the
// catalogue's number paths against the reference reader.
#include "tests/fuzz/Differential.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    return differential::AbortOn(differential::CheckNumberReaders(data, size));
}

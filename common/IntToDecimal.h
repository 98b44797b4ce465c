#pragma once

#include <cstdint>
#include <string>

// Size of the buffer IntToDecimal writes into, terminating zero included.
inline constexpr int kDecimalBufferSize = 20;

// Writes value as decimal text ("-" for negatives, no "+", no padding, no
// leading zeros) into buffer, which holds kDecimalBufferSize characters. The
// whole buffer is zeroed first, so the text is always terminated.
void IntToDecimal(int32_t value, char* buffer);

// The same text as a string, for callers that build captions.
std::string DecimalText(int32_t value);

// A byte count as people read it: "1,234,567".
std::string GroupedDecimal(int64_t value);

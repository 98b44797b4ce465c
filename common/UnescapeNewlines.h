#pragma once

#include <cstdint>

// Turns every backslash + 'n' pair in the first length bytes of buffer into
// CR LF, in place. An 'n' is replaced only when the byte before it, as it
// stands after earlier replacements, is a backslash. The scan covers the whole
// length, past any terminating zero.
void UnescapeNewlines(char* buffer, int32_t length);

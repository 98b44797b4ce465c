/*
 * Swaps two bytes for two, so nothing shifts; lengths below 2 change nothing.
 */
#include "common/UnescapeNewlines.h"

void UnescapeNewlines(char* buffer, int32_t length)
{
    for (int32_t i = 1; i < length; ++i) {
        if (buffer[i] == 'n' && buffer[i - 1] == '\\') {
            buffer[i - 1] = '\r';
            buffer[i] = '\n';
        }
    }
}

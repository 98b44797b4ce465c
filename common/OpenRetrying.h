#pragma once

#include <sys/types.h>

// ::open(path, flags, mode), tried again when a signal interrupts it; the
// descriptor, or -1 with errno set.
int OpenRetrying(const char* path, int flags, mode_t mode = 0);

/*
 * Loops on EINTR alone; any other error ends the loop at once.
 */
#include "common/OpenRetrying.h"

#include <fcntl.h>

#include <cerrno>

int OpenRetrying(const char* path, int flags, mode_t mode)
{
    int fd = -1;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

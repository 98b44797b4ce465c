#include "platform/FileStream.h"

#include "platform/Exception.h"

#include <sys/stat.h>

namespace platform {

FileStream::FileStream(const std::string& fileName)
{
    // A folder opens as a FILE on Linux but reads nothing: refuse it like a
    // missing file.
    struct stat info = {};
    if (!fileName.empty() && ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        file_.reset(std::fopen(fileName.c_str(), "rb"));
    if (!file_)
        throw EFOpenError(fileName);
}

int64_t FileStream::Size() const
{
    struct stat info = {};
    if (::fstat(::fileno(file_.get()), &info) != 0)
        return 0;
    return static_cast<int64_t>(info.st_size);
}

int64_t FileStream::Read(void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), file_.get()));
}

} // namespace platform

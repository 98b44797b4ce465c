#include "platform/FileStream.h"

#include "platform/Exception.h"

#include <sys/stat.h>

namespace platform {

namespace {

// A folder opens as a FILE on Linux but reads nothing: it is refused like a
// missing file.
const char* RegularFileName(const std::string& fileName)
{
    struct stat info = {};
    if (!fileName.empty() && ::stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        return fileName.c_str();
    return nullptr;
}

} // namespace

FileStream::FileStream(const std::string& fileName) : file_(RegularFileName(fileName))
{
    if (!file_.IsOpen())
        throw EFOpenError(fileName);
}

int64_t FileStream::Size() const
{
    return file_.Size();
}

int64_t FileStream::Read(void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    return static_cast<int64_t>(file_.Read(buffer, static_cast<size_t>(count)));
}

} // namespace platform

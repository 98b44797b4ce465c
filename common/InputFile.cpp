/*
 * Reads a file through a C stream that is closed with its owner; when the open fails, openError
 * keeps the reason and the reads behave as at end of file.
 */
#include "common/InputFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>

void InputFile::Closer::operator()(std::FILE* stream) const
{
    std::fclose(stream);
}

InputFile::InputFile(const char* path)
{
    if (path == nullptr) {
        openError = ENOENT;
        return;
    }
    // "e": the descriptor is not handed on to programs this one starts.
    file.reset(std::fopen(path, "rbe"));
    if (!file)
        openError = errno;
}

std::size_t InputFile::Read(void* buffer, std::size_t count)
{
    if (!file || count == 0)
        return 0;
    return std::fread(buffer, 1, count, file.get());
}

int InputFile::Get()
{
    return file ? std::getc(file.get()) : EOF;
}

void InputFile::PutBack(int c)
{
    if (file && c != EOF)
        std::ungetc(c, file.get());
}

bool InputFile::ReadLine(char* buffer, std::size_t size)
{
    // fgets takes an int, so a larger size is capped instead of turning negative.
    const auto room = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    return file && std::fgets(buffer, room, file.get()) != nullptr;
}

bool InputFile::Failed() const
{
    // Tells a read error from a plain end of file; a failed open gives false here and shows only
    // in openError.
    return file && std::ferror(file.get()) != 0;
}

// Asks the descriptor, so the read position stays put; 0 can mean an empty file or a failure.
int64_t InputFile::Size() const
{
    struct stat info = {};
    if (!file || ::fstat(::fileno(file.get()), &info) != 0)
        return 0;
    return static_cast<int64_t>(info.st_size);
}

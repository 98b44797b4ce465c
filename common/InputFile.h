#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// A file opened by name for reading its bytes as they are, closed when the
// object goes. A read that fails ends the file as its end does; Failed tells
// the two apart for the readers that care.
class InputFile final
{
public:
    // Opens path; a null path opens nothing. When the file cannot be opened
    // IsOpen is false and OpenError holds the system's reason (an errno).
    explicit InputFile(const char* path);

    bool IsOpen() const { return file != nullptr; }
    int OpenError() const { return openError; }

    // Reads up to count bytes into buffer; returns how many, 0 at the end.
    std::size_t Read(void* buffer, std::size_t count);
    // The next byte, EOF at the end.
    int Get();
    // Puts byte c back, to be read next.
    void PutBack(int c);
    // Reads one line, its '\n' included, into buffer of size bytes (at most
    // size - 1 of them, then a zero byte); false at the end.
    bool ReadLine(char* buffer, std::size_t size);
    // Whether a read failed, rather than reached the end.
    bool Failed() const;
    // The file's size in bytes; 0 when the system cannot tell it.
    int64_t Size() const;

private:
    struct Closer
    {
        void operator()(std::FILE* stream) const;
    };
    std::unique_ptr<std::FILE, Closer> file;
    int openError = 0;
};

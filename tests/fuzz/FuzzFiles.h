#pragma once

// Files for fuzz targets whose code under test reads and writes by name.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fuzzfiles {

// A private folder for the run, removed at exit: in memory where the machine
// has such a file system, since saving syncs to disk. Plain characters, so
// that it outlives every destructor that runs before the exit handler.
inline const char* Folder()
{
    static char folder[64];
    static const bool made = [] {
        std::snprintf(folder, sizeof folder, "%s/kestrane-fuzz-XXXXXX",
                      ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        if (::mkdtemp(folder) == nullptr)
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    static_cast<void>(made);
    return folder;
}

// The path of name inside the run's folder.
inline std::string PathOf(const char* name)
{
    return std::string(Folder()) + "/" + name;
}

// Writes the fuzz input to path; any failure ends the run.
inline void WriteInput(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

inline std::string ReadAll(const std::string& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

// Both absent, or both present and equal.
inline bool SameText(const char* a, const char* b)
{
    return (a == nullptr) == (b == nullptr) && (a == nullptr || std::strcmp(a, b) == 0);
}

} // namespace fuzzfiles

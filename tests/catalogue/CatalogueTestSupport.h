#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

// A private folder under the system's temporary folder, removed with
// everything in it when the test ends.
class TempFolder final
{
public:
    TempFolder()
    {
        std::random_device seed;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path = base / ("kestrane-catalogue-" + std::to_string(seed()));
            if (std::filesystem::create_directory(path))
                break;
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path, ignored);
    }

    std::string File(const std::string& name) const { return (path / name).string(); }
    const std::filesystem::path& Path() const { return path; }

    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string file = File(name);
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        return file;
    }

    // Names of everything in the folder, to see that no temporary file stayed.
    std::size_t EntryCount() const
    {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(path), std::filesystem::directory_iterator()));
    }

private:
    std::filesystem::path path;
};

inline std::string ReadBytes(const std::string& file)
{
    std::string bytes;
    if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
        char chunk[4096];
        std::size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0)
            bytes.append(chunk, got);
        std::fclose(in);
    }
    return bytes;
}

inline std::string FixturePath(const std::string& name)
{
    return std::string(KESTRANE_TEST_DATA) + "/catalogue/" + name;
}

// Texts as the tests compare them: an absent text is told from an empty one.
inline std::string Shown(const char* text)
{
    return text == nullptr ? std::string("<null>") : std::string(text);
}

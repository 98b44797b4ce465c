// Loads arbitrary bytes as config.conf, saves what was read, loads the saved
// file again and checks that the same entries come back and that saving them
// again writes the same bytes.
#include "settings/ConfFile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A private folder for the two files of a run, removed at exit.
class Folder final
{
public:
    Folder()
    {
        // A memory file system where there is one: saving syncs the file to
        // disk, which would otherwise be most of the time a run takes.
        std::string pattern =
            ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/fuzz_conf_load.XXXXXX" : "/tmp/fuzz_conf_load.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path = pattern;
        input = path + "/input.conf";
        saved = path + "/config.conf";
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder()
    {
        std::remove(input.c_str());
        std::remove(saved.c_str());
        ::rmdir(path.c_str());
    }

    std::string path;
    std::string input;
    std::string saved;
};

std::string ReadAll(const std::string& path)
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Folder folder;
    const std::string& input = folder.input;
    const std::string& saved = folder.saved;
    std::FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    ConfFile first;
    first.Load(input.c_str());
    if (!first.Save(saved.c_str()))
        std::abort();
    const std::string bytes = ReadAll(saved);

    ConfFile second;
    second.Load(saved.c_str());
    if (second.count != first.count || second.keys != first.keys || second.values != first.values)
        std::abort();
    for (int32_t i = 0; i < first.count; ++i) {
        if (first.Find(first.GetKey(i)) > i)
            std::abort();
    }
    if (!second.Save(saved.c_str()) || ReadAll(saved) != bytes)
        std::abort();
    return 0;
}

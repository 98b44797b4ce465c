// Loads arbitrary bytes as planets.dat, then checks that saving and loading
// the result gives back the same records.
#include "catalogue/CPlanet.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A private folder for the run, removed at exit. Plain characters, so that
// it outlives every destructor that runs before the exit handler.
const char* Folder()
{
    static char folder[] = "/tmp/kestrane-fuzz-planets-XXXXXX";
    static const bool made = [] {
        if (mkdtemp(folder) == nullptr)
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

bool SameText(const char* a, const char* b)
{
    return (a == nullptr) == (b == nullptr) && (a == nullptr || std::strcmp(a, b) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input = std::string(Folder()) + "/in.dat";
    const std::string output = std::string(Folder()) + "/out.dat";
    std::FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    CPlanet_List list;
    list.Load(input.c_str());
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (list.GetName(i) == nullptr || std::strlen(list.GetName(i)) > 49 ||
            list.GetDescription(i) == nullptr || std::strlen(list.GetDescription(i)) > 4095)
            std::abort();
    }
    if (!list.Save(output.c_str()))
        std::abort();
    CPlanet_List again;
    again.Load(output.c_str());
    if (again.GetCount() != list.GetCount())
        std::abort();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (again.GetId(i) != list.GetId(i) || again.GetX(i) != list.GetX(i) ||
            again.GetY(i) != list.GetY(i) || again.GetSystemId(i) != list.GetSystemId(i) ||
            again.GetType(i) != list.GetType(i) || !SameText(again.GetName(i), list.GetName(i)) ||
            !SameText(again.GetDescription(i), list.GetDescription(i)))
            std::abort();
    }
    return 0;
}

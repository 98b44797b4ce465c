// Loads arbitrary bytes as systems.dat, then checks that a load shared by two
// parts, split at a "|" the input picks, gives the same records, and that
// saving and loading the result gives them back.
#include "catalogue/CSystem.h"
#include "tests/fuzz/FuzzFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

using fuzzfiles::SameText;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = fuzzfiles::PathOf("in.dat");
    static const std::string output = fuzzfiles::PathOf("out.dat");
    fuzzfiles::WriteInput(input, data, size);

    CSystem_List list;
    list.Load(input.c_str());

    // Where a second thread would start is a guess at a record start: any
    // "|" must do. The input's first byte picks which.
    std::size_t bars = 0;
    for (size_t k = 1; k < size; ++k)
        bars += data[k] == '|' ? 1 : 0;
    if (bars > 0) {
        std::size_t pick = data[0] % bars;
        size_t at = 1;
        while (data[at] != '|' || pick-- > 0)
            ++at;
        SharedLoad load(input.c_str());
        load.HelpFrom(at);
        CSystem_List shared;
        shared.Load(load);
        if (shared.GetCount() != list.GetCount())
            std::abort();
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            if (shared.GetId(i) != list.GetId(i) || shared.GetX(i) != list.GetX(i) ||
                shared.GetY(i) != list.GetY(i) || !SameText(shared.GetName(i), list.GetName(i)) ||
                !SameText(shared.GetDescription(i), list.GetDescription(i)))
                std::abort();
        }
    }
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (list.GetName(i) == nullptr || std::strlen(list.GetName(i)) > 49 ||
            list.GetDescription(i) == nullptr || std::strlen(list.GetDescription(i)) > 4095)
            std::abort();
    }
    if (!list.Save(output.c_str()))
        std::abort();
    CSystem_List again;
    again.Load(output.c_str());
    if (again.GetCount() != list.GetCount())
        std::abort();
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        if (again.GetId(i) != list.GetId(i) || again.GetX(i) != list.GetX(i) ||
            again.GetY(i) != list.GetY(i) || !SameText(again.GetName(i), list.GetName(i)) ||
            !SameText(again.GetDescription(i), list.GetDescription(i)))
            std::abort();
    }
    list.SortByName();
    for (int32_t i = 1; i < list.GetCount(); ++i) {
        if (std::strcmp(list.GetName(i - 1), list.GetName(i)) > 0)
            std::abort();
    }
    return 0;
}

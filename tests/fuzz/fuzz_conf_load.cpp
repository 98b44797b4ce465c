// Loads arbitrary bytes as config.conf, saves what was read, loads the saved
// file again and checks that the same entries come back and that saving them
// again writes the same bytes.
#include "settings/ConfFile.h"
#include "tests/fuzz/FuzzFiles.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using fuzzfiles::ReadAll;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = fuzzfiles::PathOf("input.conf");
    static const std::string saved = fuzzfiles::PathOf("config.conf");
    fuzzfiles::WriteInput(input, data, size);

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

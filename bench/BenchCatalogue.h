/*
 * Builds pseudo-random names and descriptions from a generator with a fixed start. Both functions
 * advance the caller's Random, so an added, dropped or reordered draw shifts what follows.
 */
#pragma once

#include <cstdint>
#include <iterator>
#include <string>

// Generated catalogue contents shared by the benchmarks.
namespace benchdata {

// A small fixed generator, so that every run measures the same catalogue.
class Random final
{
public:
    uint32_t Next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the top 31 bits, since the low bits of a generator modulo 2^64 repeat after short
        // periods.
        return static_cast<uint32_t>(state >> 33);
    }
    // n must not be zero.
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint64_t state = 20261215;
};

std::string MakeName(Random& random)
{
    static const char* const syllables[] = {"ka",  "ran", "vo",  "tel", "mi",  "sor", "dra",
                                            "lu",  "nex", "quo", "zen", "phi", "at",  "bel",
                                            "cor", "dun", "es",  "fal", "gri", "hy"};
    std::string name;
    const uint32_t parts = 2 + random.Below(3);
    for (uint32_t i = 0; i < parts; ++i)
        name += syllables[random.Below(std::size(syllables))];
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    // About one name in four gets a number from 100 to 999, as in "Karan 512".
    if (random.Below(4) == 0)
        name += " " + std::to_string(random.Below(900) + 100);
    return name;
}

std::string MakeDescription(Random& random)
{
    // The doubled backslash stores a backslash and an n, not a line break.
    static const char* const lines[] = {"A quiet system at the rim",        "Rich in ore and ice",
                                        "Trade route junction\\nPatrolled", "Unexplored",
                                        "Two suns\\nThree belts\\nNo gate", ""};
    return lines[random.Below(std::size(lines))];
}

} // namespace benchdata

#pragma once

// The deterministic random numbers and invented star names of the catalogue
// generators: the same bytes on every run and every platform, since nothing
// comes from the standard distributions.
#include <cstddef>
#include <cstdint>
#include <string>

namespace invented {

class Random final
{
public:
    explicit Random(uint64_t seed) : state(seed) {}

    // splitmix64
    uint64_t Next()
    {
        state += 0x9E3779B97F4A7C15ULL;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
    template <typename T, std::size_t N> const T& Pick(const T (&items)[N])
    {
        return items[Below(static_cast<int>(N))];
    }

private:
    uint64_t state;
};

inline const char* const kOnsets[] = {"K",   "V",   "T",  "S",  "Z",  "R",  "M",   "N",
                                      "D",   "L",   "Br", "Dr", "Th", "Qu", "Xh",  "Pr",
                                      "Gal", "Sel", "Or", "Ar", "El", "Ix", "Cor", "Hal"};
inline const char* const kVowels[] = {"a", "e", "i", "o", "u", "ae", "ai", "ei", "ou", "y"};
inline const char* const kCodas[] = {"", "", "n", "r", "s", "th", "x", "l", "m", "nd", "rk", "st"};

// A pronounceable name of two or three syllables, then one of suffixes (an
// empty one for none).
template <std::size_t N> std::string MakeName(Random& random, const char* const (&suffixes)[N])
{
    std::string name = random.Pick(kOnsets);
    const int syllables = random.Between(2, 3);
    for (int i = 0; i < syllables; ++i) {
        if (i > 0)
            name += "kltnrsvdmz"[random.Below(10)];
        name += random.Pick(kVowels);
    }
    name += random.Pick(kCodas);
    name += random.Pick(suffixes);
    return name;
}

} // namespace invented

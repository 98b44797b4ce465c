// The fuzz targets' differential checks as unit tests: over each target's
// committed seeds, and over inputs from a seeded generator, so that a plain
// test run compares the same readers, decoder, sort and writer with their
// references.
#include "tests/fuzz/Differential.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Check = std::string (*)(const uint8_t*, std::size_t);

std::string RunCheck(Check check, const std::string& input)
{
    return check(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

std::vector<std::string> Seeds(const std::string& target)
{
    std::vector<std::string> seeds;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KESTRANE_FUZZ_SEEDS) + "/" + target))
        seeds.push_back(fuzzfiles::ReadAll(entry.path().string()));
    return seeds;
}

// count inputs of up to maxLength bytes; with an alphabet, drawn from it, so
// that the syntax's marks come often enough to make records.
std::vector<std::string> Generated(uint32_t seed, int count, std::size_t maxLength,
                                   const std::string& alphabet = {})
{
    std::mt19937 random(seed);
    std::vector<std::string> inputs;
    for (int i = 0; i < count; ++i) {
        std::string input(random() % (maxLength + 1), '\0');
        for (char& c : input)
            c = alphabet.empty() ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        inputs.push_back(std::move(input));
    }
    return inputs;
}

struct Target
{
    const char* name;
    Check check;
    int generated;
    std::size_t maxLength;
    std::string alphabet;
};

class Differential : public ::testing::TestWithParam<Target>
{
};

TEST_P(Differential, AgreesWithItsReferenceOnSeedsAndGeneratedInputs)
{
    const Target& target = GetParam();
    const std::vector<std::string> seeds = Seeds(target.name);
    ASSERT_FALSE(seeds.empty()) << "no seeds for " << target.name;
    for (const std::string& seed : seeds)
        EXPECT_EQ(RunCheck(target.check, seed), "") << "seed of " << seed.size() << " bytes";
    int index = 0;
    for (const std::string& input : Generated(12345, target.generated, target.maxLength, target.alphabet))
        EXPECT_EQ(RunCheck(target.check, input), "") << "generated input " << index++;
}

const std::string kSyntax =
    std::string("||||0123456789-+  \t\r\n\\nab\x1a", 27) + std::string(1, '\0') + "\xff";

INSTANTIATE_TEST_SUITE_P(
    Targets, Differential,
    ::testing::Values(Target{"catalogue_reference", differential::CheckCatalogueReader, 3000, 120, kSyntax},
                      Target{"number_reference", differential::CheckNumberReaders, 3000, 14,
                             "0123456789+- \t|x"},
                      Target{"gunzip_zlib", differential::CheckGunzip, 300, 200, {}},
                      Target{"sort_reference", differential::CheckSortByName, 300, 300, {}},
                      Target{"save_identity", differential::CheckSaveLoadSave, 12, 120, {}},
                      Target{"search_reference", differential::CheckSearch, 3000, 200, {}}),
    [](const ::testing::TestParamInfo<Target>& param) { return std::string(param.param.name); });

} // namespace

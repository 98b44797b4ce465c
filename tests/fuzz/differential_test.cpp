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

// The readers take a big file a window at a time (a megabyte, or more for a
// record that does not fit): files whose last bytes, drawn from the syntax,
// fall across the first window's end at every offset, and records whose
// fields outgrow a window, read as the reference reads them.
TEST(DifferentialLargeFile, RecordsAcrossTheReadersWindowsAgreeWithTheReference)
{
    constexpr std::size_t kWindow = std::size_t{1} << 20;
    // Fields of small numbers read as every layout's fields, so both lists
    // read records up to the window's end.
    const auto fieldsUpTo = [](std::size_t length) {
        std::string file;
        for (uint32_t k = 0; file.size() + 12 < length; ++k)
            file += "|" + std::to_string(k % 997 + 1);
        file += "|";
        file.resize(length, '7');
        return file;
    };
    std::mt19937 random(777);
    std::vector<std::string> inputs;
    // Under AddressSanitizer every fourth offset: the reference reader is
    // slow there, and each offset of 0, 1 and 2 modulo 3 still comes up.
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::size_t kOffsetStep = 4;
#else
    constexpr std::size_t kOffsetStep = 1;
#endif
    for (std::size_t offset = 0; offset < 24; offset += kOffsetStep) {
        std::string tail(40 + random() % 80, '\0');
        for (char& c : tail)
            c = kSyntax[random() % kSyntax.size()];
        inputs.push_back(fieldsUpTo(kWindow - offset) + tail);
        // A CR LF pair, a lone CR and a byte 26 on the window's edge.
        inputs.push_back(fieldsUpTo(kWindow - offset % 3) + "\r\n|5|\r|6|x\\ny\r\n|9\x1a|1|2|3|4|5|");
    }
    // A number after a megabyte and a half of white space, and a description
    // too long by far, each in a record that needs a wider window.
    inputs.push_back(fieldsUpTo(kWindow / 2) + "|" + std::string(kWindow * 3 / 2, ' ') +
                     "5|6|7|8|9|a|b|c|d|e|");
    inputs.push_back(fieldsUpTo(kWindow / 2) + "|" + std::string(kWindow * 2, 'd') + "|1|2|3|4|5|6|7|");
    for (std::size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(RunCheck(differential::CheckCatalogueReader, inputs[i]), "") << "input " << i;
}

} // namespace

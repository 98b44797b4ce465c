// Plays through SDL's "disk" audio driver, which writes every byte that reaches
// the device into a file: what the file holds is what would have been heard.
#include "platform/sound/Sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A canonical 16-bit PCM mono wave file image.
std::string MakeWav(const std::vector<int16_t>& samples, uint32_t frequency = 8000, uint16_t formatTag = 1,
                    uint16_t channels = 1)
{
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string wav = "RIFF";
    PutLe(wav, 36 + dataBytes, 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, formatTag, 2);
    PutLe(wav, channels, 2);
    PutLe(wav, frequency, 4);
    PutLe(wav, frequency * 2 * channels, 4);
    PutLe(wav, 2u * channels, 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, dataBytes, 4);
    for (const int16_t sample : samples)
        PutLe(wav, static_cast<uint16_t>(sample), 2);
    return wav;
}

std::vector<int16_t> Ramp(int count, int start, int step)
{
    std::vector<int16_t> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back(static_cast<int16_t>(start + i * step));
    return samples;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void Play(const std::string& wav)
{
    PlaySoundMemory(wav.data(), static_cast<int32_t>(wav.size()));
}

class SoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::path(::testing::TempDir()) / "sound_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        output = dir / "device.raw";
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        SoundShutdown();
    }
    void TearDown() override
    {
        SoundShutdown();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // Waits until the queued sound has gone to the device, then closes it so
    // that the driver's file is complete, and returns the samples that were
    // not silence, in order.
    std::vector<int16_t> HeardSamples()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (SoundIsPlaying() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(SoundIsPlaying());
        SoundShutdown();
        const std::string bytes = ReadBytes(output);
        std::vector<int16_t> heard;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            int16_t sample;
            std::memcpy(&sample, bytes.data() + i, 2);
            if (sample != 0)
                heard.push_back(sample);
        }
        return heard;
    }

    fs::path dir;
    fs::path output;
};

TEST_F(SoundTest, PlayedSamplesReachTheDevice)
{
    const std::vector<int16_t> samples = Ramp(800, 1000, 37); // 100 ms
    const std::string wav = MakeWav(samples);
    const int32_t before = SoundPlayCount();
    Play(wav);
    EXPECT_EQ(SoundPlayCount(), before + 1);
    EXPECT_EQ(LastSoundPlayed(), wav.data());
    EXPECT_EQ(HeardSamples(), samples);
}

TEST_F(SoundTest, ANewSoundReplacesTheOnePlaying)
{
    const std::vector<int16_t> first(32000, 3000); // 4 s of one level
    const std::vector<int16_t> second = Ramp(400, -1, -7);
    const std::string firstWav = MakeWav(first);
    const std::string secondWav = MakeWav(second);
    Play(firstWav);
    EXPECT_TRUE(SoundIsPlaying());
    Play(secondWav);
    EXPECT_EQ(LastSoundPlayed(), secondWav.data());

    const std::vector<int16_t> heard = HeardSamples();
    // Whatever of the first sound had already gone out, then all of the second.
    ASSERT_GE(heard.size(), second.size());
    const size_t firstPart = heard.size() - second.size();
    EXPECT_LT(firstPart, first.size() / 2);
    EXPECT_EQ(std::vector<int16_t>(heard.begin(), heard.begin() + static_cast<ptrdiff_t>(firstPart)),
              std::vector<int16_t>(firstPart, 3000));
    EXPECT_EQ(std::vector<int16_t>(heard.begin() + static_cast<ptrdiff_t>(firstPart), heard.end()), second);
}

TEST_F(SoundTest, ASoundOfAnotherFormatStillPlays)
{
    const std::vector<int16_t> first = Ramp(400, 500, 3);
    const std::vector<int16_t> second = Ramp(550, 2000, 5);
    Play(MakeWav(first, 8000));
    // A device in the new format replaces the old one (the disk driver starts
    // its file again), so only the second sound is in the file.
    Play(MakeWav(second, 11025));
    EXPECT_EQ(HeardSamples(), second);
}

TEST_F(SoundTest, BytesThatAreNotASoundPlayNothing)
{
    const std::string valid = MakeWav(Ramp(80, 100, 1));
    std::vector<std::string> invalid = {
        "not a wave file at all",
        std::string(200, '\0'),
        "RIFF\x24\0\0\0WAVE",
        MakeWav(Ramp(80, 100, 1), 8000, 0x1234), // unknown encoding
        MakeWav(Ramp(80, 100, 1), 8000, 1, 0),   // no channels
        MakeWav(Ramp(80, 100, 1), 0),            // no frequency
    };
    for (size_t length = 0; length < 44; ++length)
        invalid.push_back(valid.substr(0, length)); // cut inside the header

    const int32_t before = SoundPlayCount();
    PlaySoundMemory(nullptr, 100);
    PlaySoundMemory(valid.data(), 0);
    PlaySoundMemory(valid.data(), -1);
    for (const std::string& bytes : invalid)
        Play(bytes);
    EXPECT_EQ(SoundPlayCount(), before);
    EXPECT_FALSE(SoundIsPlaying());
    SoundShutdown();
    // The device was never opened.
    EXPECT_FALSE(fs::exists(output));

    // Audio still works afterwards.
    Play(valid);
    EXPECT_EQ(SoundPlayCount(), before + 1);
}

TEST_F(SoundTest, NoAudioDevicePlaysNothing)
{
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const std::string wav = MakeWav(Ramp(80, 100, 1));
    const int32_t before = SoundPlayCount();
    Play(wav);
    Play(wav);
    EXPECT_EQ(SoundPlayCount(), before);
    EXPECT_FALSE(SoundIsPlaying());
}

// The sounds shipped in sample/ are short 16-bit mono 22050 Hz files that play.
TEST_F(SoundTest, SampleSoundsPlay)
{
    for (const char* name : {"start.wav", "click.wav"}) {
        const std::string wav = ReadBytes(fs::path(KESTRANE_SOURCE_DIR) / "sample" / name);
        ASSERT_GT(wav.size(), 44u) << name;
        uint16_t channels, bits;
        uint32_t frequency, dataBytes;
        std::memcpy(&channels, wav.data() + 22, 2);
        std::memcpy(&frequency, wav.data() + 24, 4);
        std::memcpy(&bits, wav.data() + 34, 2);
        std::memcpy(&dataBytes, wav.data() + 40, 4);
        EXPECT_EQ(wav.compare(0, 4, "RIFF"), 0) << name;
        EXPECT_EQ(wav.compare(8, 8, "WAVEfmt "), 0) << name;
        EXPECT_EQ(channels, 1) << name;
        EXPECT_EQ(frequency, 22050u) << name;
        EXPECT_EQ(bits, 16) << name;
        EXPECT_EQ(dataBytes, wav.size() - 44) << name;
        EXPECT_LT(dataBytes, 22050u * 2) << name; // under a second

        const int32_t before = SoundPlayCount();
        Play(wav);
        EXPECT_EQ(SoundPlayCount(), before + 1) << name;
        EXPECT_FALSE(HeardSamples().empty()) << name;
        fs::remove(output);
    }
}

} // namespace

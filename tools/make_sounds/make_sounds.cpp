// Writes Kestrane's two sample sounds as 16-bit PCM mono 22050 Hz wave files:
//   start.wav  a rising two-note chime, played at start-up
//   click.wav  a short soft blip, played when a system is picked on the map
// The sounds are synthesised, so they are ours and the same on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = 22050;

int Frames(double seconds)
{
    return static_cast<int>(std::lround(seconds * kRate));
}

// A soft bell-like note: a few harmonics, a short attack and an exponential
// decay, added into the buffer from frame start on.
void AddNote(std::vector<double>& out, int start, double frequency, double level, double decay)
{
    const double attack = 0.006;
    for (int i = start; i < static_cast<int>(out.size()); ++i) {
        const double t = static_cast<double>(i - start) / kRate;
        const double envelope = std::min(1.0, t / attack) * std::exp(-t / decay);
        const double phase = 2.0 * std::numbers::pi * frequency * t;
        const double tone = std::sin(phase) + 0.30 * std::sin(2.0 * phase) * std::exp(-t / (decay * 0.5)) +
                            0.08 * std::sin(3.0 * phase) * std::exp(-t / (decay * 0.3));
        out[static_cast<size_t>(i)] += level * envelope * tone;
    }
}

// Ends the sound smoothly at silence, then scales it to the given peak.
std::vector<int16_t> Finish(std::vector<double> sound, double fadeSeconds, double peak)
{
    const int fade = Frames(fadeSeconds);
    const int size = static_cast<int>(sound.size());
    for (int i = 0; i < fade && i < size; ++i)
        sound[static_cast<size_t>(size - 1 - i)] *= static_cast<double>(i) / fade;
    double highest = 0.0;
    for (const double v : sound)
        highest = std::max(highest, std::fabs(v));
    const double scale = highest > 0.0 ? peak * 32767.0 / highest : 0.0;
    std::vector<int16_t> samples;
    samples.reserve(sound.size());
    for (const double v : sound)
        samples.push_back(static_cast<int16_t>(std::lround(v * scale)));
    return samples;
}

std::vector<int16_t> StartChime()
{
    std::vector<double> sound(static_cast<size_t>(Frames(0.85)), 0.0);
    AddNote(sound, 0, 783.99, 0.8, 0.20);             // G5
    AddNote(sound, Frames(0.15), 1046.50, 1.0, 0.26); // C6, a fourth higher
    return Finish(std::move(sound), 0.05, 0.45);
}

std::vector<int16_t> ClickBlip()
{
    std::vector<double> sound(static_cast<size_t>(Frames(0.05)), 0.0);
    double phase = 0.0;
    for (size_t i = 0; i < sound.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // A quick downward glide reads as a soft "tick" rather than a beep.
        const double frequency = 900.0 + 700.0 * std::exp(-t / 0.012);
        phase += 2.0 * std::numbers::pi * frequency / kRate;
        const double envelope = std::min(1.0, t / 0.002) * std::exp(-t / 0.012);
        sound[i] = envelope * std::sin(phase);
    }
    return Finish(std::move(sound), 0.005, 0.35);
}

void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples)
{
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string bytes = "RIFF";
    PutLe(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    PutLe(bytes, 16, 4);    // format chunk size
    PutLe(bytes, 1, 2);     // PCM
    PutLe(bytes, 1, 2);     // mono
    PutLe(bytes, kRate, 4); // frames per second
    PutLe(bytes, kRate * 2, 4);
    PutLe(bytes, 2, 2);  // bytes per frame
    PutLe(bytes, 16, 2); // bits per sample
    bytes += "data";
    PutLe(bytes, dataBytes, 4);
    for (const int16_t sample : samples)
        PutLe(bytes, static_cast<uint16_t>(sample), 2);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : "sample";
    for (const auto& [name, samples] :
         {std::pair{"start.wav", StartChime()}, std::pair{"click.wav", ClickBlip()}}) {
        const std::string path = folder + "/" + name;
        if (!WriteWav(path, samples)) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: %zu frames\n", path.c_str(), samples.size());
    }
    return 0;
}

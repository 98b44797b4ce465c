#include "platform/sound/Sound.h"

#include <SDL.h>
#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace {

struct WavFree
{
    void operator()(Uint8* buffer) const { SDL_FreeWAV(buffer); }
};

// ALSA writes its own complaints to the standard error when there is no sound
// card; a missing card is no news worth printing. SDL loads ALSA at run time,
// so its error hook is reached the same way.
extern "C" void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa()
{
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver == nullptr || SDL_strcmp(driver, "alsa") != 0)
        return;
    void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (alsa == nullptr)
        return;
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(ErrorHandler);
    if (void* symbol = ::dlsym(alsa, "snd_lib_error_set_handler"))
        reinterpret_cast<SetHandler>(symbol)(SilentAlsaError);
    ::dlclose(alsa);
}

bool SameFormat(const SDL_AudioSpec& a, const SDL_AudioSpec& b)
{
    return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

// About 20 ms of sound per device buffer, in a power of two of frames: short
// enough that a click starts at once, long enough not to stutter.
Uint16 BufferFrames(int frequency)
{
    Uint16 frames = 256;
    while (frames < 4096 && frames < frequency / 50)
        frames = static_cast<Uint16>(frames * 2);
    return frames;
}

// One audio device, opened in the format of the sound being played so that no
// conversion of ours stands between the file and the speaker; SDL converts to
// whatever the hardware takes. The device is reopened only when a sound of
// another format comes, which in this program happens at most once (the start
// sound, then clicks).
class SoundOutput final
{
public:
    SoundOutput() = default;
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;
    ~SoundOutput() { Shutdown(); }

    void Play(const void* data, int32_t length)
    {
        const std::lock_guard lock(mutex);
        if (!StartAudio())
            return;
        SDL_RWops* source = SDL_RWFromConstMem(data, length);
        if (source == nullptr)
            return;
        SDL_AudioSpec format{};
        Uint8* samples = nullptr;
        Uint32 size = 0;
        if (SDL_LoadWAV_RW(source, 1, &format, &samples, &size) == nullptr)
            return;
        const std::unique_ptr<Uint8, WavFree> owned(samples);
        if (!OpenDevice(format))
            return;
        // The new sound replaces whatever is still waiting to be played.
        SDL_ClearQueuedAudio(device);
        if (size > 0 && SDL_QueueAudio(device, samples, size) != 0)
            return;
        SDL_PauseAudioDevice(device, 0);
        ++playCount;
        lastPlayed = data;
    }

    void Shutdown()
    {
        const std::lock_guard lock(mutex);
        CloseDevice();
        if (started) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            if (SDL_WasInit(0) == 0)
                SDL_Quit();
        }
        started = false;
        unavailable = false;
        failedOpen = false;
    }

    int32_t PlayCount()
    {
        const std::lock_guard lock(mutex);
        return playCount;
    }

    const void* LastPlayed()
    {
        const std::lock_guard lock(mutex);
        return lastPlayed;
    }

    bool Playing()
    {
        const std::lock_guard lock(mutex);
        return device != 0 && SDL_GetQueuedAudioSize(device) > 0;
    }

    int32_t Waiting()
    {
        const std::lock_guard lock(mutex);
        return device != 0 ? static_cast<int32_t>(SDL_GetQueuedAudioSize(device)) : 0;
    }

private:
    bool StartAudio()
    {
        if (started)
            return true;
        // A machine without sound stays silent: audio is tried once a run.
        if (unavailable)
            return false;
        // SDL would otherwise take over SIGINT and SIGTERM from the program.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Kestrane");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            unavailable = true;
            return false;
        }
        started = true;
        SilenceAlsa();
        return true;
    }

    bool OpenDevice(const SDL_AudioSpec& format)
    {
        if (device != 0 && SameFormat(format, deviceFormat))
            return true;
        // A format the device could not take once is not tried again, so
        // that every click does not knock at a missing sound card.
        if (failedOpen && SameFormat(format, failedFormat))
            return false;
        CloseDevice();
        SDL_AudioSpec wanted{};
        wanted.freq = format.freq;
        wanted.format = format.format;
        wanted.channels = format.channels;
        wanted.samples = BufferFrames(format.freq);
        SDL_AudioSpec obtained{};
        device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device == 0) {
            failedOpen = true;
            failedFormat = format;
            return false;
        }
        deviceFormat = format;
        return true;
    }

    void CloseDevice()
    {
        if (device != 0)
            SDL_CloseAudioDevice(device);
        device = 0;
    }

    std::mutex mutex;
    bool started = false;
    bool unavailable = false;
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec deviceFormat{};
    bool failedOpen = false;
    SDL_AudioSpec failedFormat{};
    int32_t playCount = 0;
    const void* lastPlayed = nullptr;
};

SoundOutput& Output()
{
    // Destroyed at exit, which closes the device and SDL's audio.
    static SoundOutput output;
    return output;
}

} // namespace

void PlaySoundMemory(const void* data, int32_t length)
{
    if (data == nullptr || length <= 0)
        return;
    Output().Play(data, length);
}

int32_t SoundPlayCount()
{
    return Output().PlayCount();
}

const void* LastSoundPlayed()
{
    return Output().LastPlayed();
}

bool SoundIsPlaying()
{
    return Output().Playing();
}

int32_t SoundBytesWaiting()
{
    return Output().Waiting();
}

void SoundShutdown()
{
    Output().Shutdown();
}

/*
 * Reads the start's switches and sound files from the configuration, and plays a loaded sound.
 * Each lookup goes through Find, whose -1 marks a missing key and is tested before GetValue is
 * called.
 */
#include "app/StartupSettings.h"

#include "common/ReadNumber.h"
#include "platform/FileStream.h"
#include "platform/sound/Sound.h"
#include "settings/ConfFile.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace {

// A number too large for 32 bits is clamped, since wrapping could turn
// 4294967296 into 0 and so off.
bool SwitchedOn(const ConfFile& config, const char* key)
{
    const int32_t k = config.Find(key);
    return k != -1 && ReadNumber(config.GetValue(k), NumberOverflow::Saturate) != 0;
}

// Reads a whole file into a sound buffer.
void ReadSoundFile(const char* fileName, VFile& into)
{
    platform::FileStream stream(fileName);
    const int64_t size = stream.Size();
    // The length is kept in 32 bits, so a larger file is not read; returning here leaves the
    // buffer as it was.
    if (size <= 0 || size > std::numeric_limits<int32_t>::max())
        return;
    auto data = std::make_unique<char[]>(static_cast<size_t>(size));
    const int64_t read = stream.Read(data.get(), size);
    into.data = std::move(data);
    // Takes the number of bytes Read returned, not the size asked for.
    into.length = static_cast<int32_t>(read);
}

} // namespace

StartupSettings ReadStartupSettings(const ConfFile& config)
{
    StartupSettings settings;
    settings.showClickedSystem = SwitchedOn(config, "EnableAutoSystemMapAtStartup");
    settings.easyPick = SwitchedOn(config, "EnableAutoEnlightMapAtStartup");
    settings.sound = SwitchedOn(config, "EnableSound");
    return settings;
}

void LoadSounds(const ConfFile& config, VFile& starting, VFile& click)
{
    int32_t k = config.Find("StartingSound");
    if (k != -1)
        ReadSoundFile(config.GetValue(k), starting);
    k = config.Find("ClickOnMapSound");
    if (k != -1)
        ReadSoundFile(config.GetValue(k), click);
}

void PlaySound(const VFile& sound)
{
    // The sound keeps ownership of its buffer; only the address and length are passed, and the
    // EnableSound switch is not consulted.
    PlaySoundMemory(sound.data.get(), sound.length);
}

#pragma once

#include <cstdint>

// Plays a complete wave-format file image held in memory, in the background: the
// call returns at once, and a new sound replaces the one playing. Nothing is
// reported: a machine without an audio device, or bytes that are not a
// playable wave file, simply play nothing. The bytes are copied, so the caller
// may free them at once. Null data or a length of 0 or less plays nothing.
void PlaySoundMemory(const void* data, int32_t length);

// What tests can see without listening.
// How many sounds have been handed to the audio device since start.
int32_t SoundPlayCount();
// The data pointer of the last sound handed to the device, or null.
const void* LastSoundPlayed();
// Whether samples of the last sound still wait to be played.
bool SoundIsPlaying();
// How many bytes of the last sound, as the device takes them, still wait to be
// played: falls while a sound plays, and is whole again when one restarts.
int32_t SoundBytesWaiting();

// Closes the audio device and SDL's audio. Runs by itself at exit; tests call it
// to start afresh. The next PlaySoundMemory opens everything again.
void SoundShutdown();

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Bytes that may be read past the end of any text a list holds: the writer
// copies texts sixteen bytes at a time.
inline constexpr std::size_t kTextOverread = 16;

// Owns the texts of a list's records. Texts are packed into large blocks that
// never move, so a pointer handed out stays valid until Clear, and loading a
// big catalogue costs a few allocations instead of two per record. Every
// block, adopted ones included, has kTextOverread readable bytes after its
// last text.
class TextStore final
{
public:
    TextStore() = default;
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;

    // A zero-terminated copy of the first length bytes of text; null stays null.
    const char* Store(const char* text, std::size_t length);
    // Takes a buffer whose texts the list points at directly.
    void Adopt(std::unique_ptr<char[]> buffer);
    void Clear();

private:
    std::vector<std::unique_ptr<char[]>> blocks;
    char* next = nullptr;
    std::size_t room = 0;
};

// The lists keep each text's length beside it, so that writing a catalogue
// needs no scan; a text too long for 32 bits is measured again when needed.
inline uint32_t HeldLength(std::size_t length)
{
    return length < UINT32_MAX ? static_cast<uint32_t>(length) : UINT32_MAX;
}

inline std::size_t FullLength(const char* text, uint32_t held)
{
    if (text == nullptr)
        return 0;
    return held != UINT32_MAX ? held : std::strlen(text);
}

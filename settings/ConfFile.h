#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The ordered key/value store behind config.conf: lines of the form key=value.
// Entries keep the order they were added in; a key may occur more than once and
// lookups find the first. Keys and values are byte texts, compared byte for
// byte.
class ConfFile final
{
public:
    ConfFile() = default;

    // Appends every entry line of the file after the entries already held. A
    // file that cannot be opened changes nothing.
    void Load(const char* path);

    // Writes one "key=value" line per entry, each ended by CR LF. The lines go
    // to a temporary file beside path that then replaces path, so a failed
    // write leaves the old file as it was. Where the folder takes no new file
    // but path itself may be written, path is rewritten in place instead.
    // Returns whether the file was written; on failure stores why in reason
    // when one is given.
    bool Save(const char* path, std::string* reason = nullptr) const;

    // Writes the entries of the given keys into the file at path as it is
    // now, and nothing else: the first line of each key there gets the value
    // held here, a key the file lacks is added at its end, and every other
    // line (entries others wrote since, lines that are no entry, line ends)
    // stays byte for byte. A file that exists but cannot be read is not
    // written. Saved like Save; returns whether the file was written.
    bool SaveKeys(const char* path, const std::vector<std::string>& ownedKeys,
                  std::string* reason = nullptr) const;

    // Index of the first entry whose key equals key exactly, or -1.
    int32_t Find(const char* key) const;

    // Appends copies of key and value as the last entry; a null or empty key
    // is ignored, a null value is stored as an empty one.
    void Add(const char* key, const char* value);

    // Replaces the value at index (as returned by Find); an index out of range
    // changes nothing.
    void SetValue(const char* value, int32_t index);

    void Clear();

    int32_t GetCount() const { return count; }

    // The key or value at index, or null when index is out of range. The text
    // stays valid until the entry changes or the store is cleared.
    const char* GetKey(int32_t index) const;
    const char* GetValue(int32_t index) const;

    // Read by position, keys[i] with values[i], for i below count. Room grows
    // 64 entries at a time.
    std::vector<std::string> keys;
    std::vector<std::string> values;
    int32_t count = 0;
};

#include "settings/ConfFile.h"

#include "common/DurableFile.h"
#include "common/InputFile.h"
#include "common/OutOfMemory.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

// Room for entries is made this many at a time.
constexpr int32_t kGrowth = 64;

// The file at path as it is on disk now, into text; a missing one is an
// empty one. False, with the reason, when the file is there but cannot be
// read: writing without having read would erase what is there.
bool ReadAsItIs(const char* path, std::string& text, std::string* reason)
{
    InputFile file(path);
    if (!file.IsOpen()) {
        if (file.OpenError() == ENOENT)
            return true;
        if (reason != nullptr)
            *reason = std::strerror(file.OpenError());
        return false;
    }
    char buffer[4096];
    std::size_t got = 0;
    errno = 0;
    while ((got = file.Read(buffer, sizeof buffer)) > 0)
        text.append(buffer, got);
    if (file.Failed()) {
        if (reason != nullptr)
            *reason = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

// When line is the first entry of one of ownedKeys not yet written that conf
// holds, appends that entry with the value held, in the line's own ending,
// to result, marks the key written and returns true.
bool ReplaceOwnedEntry(const ConfFile& conf, std::string_view line, const std::vector<std::string>& ownedKeys,
                       std::vector<bool>& written, std::string& result)
{
    // The key as Load reads it: carriage returns dropped, up to the first
    // "=" that is not the line's last character.
    std::string bare;
    for (const char c : line.substr(0, line.ends_with('\n') ? line.size() - 1 : line.size())) {
        if (c != '\r')
            bare += c;
    }
    const std::size_t split = bare.find('=');
    if (split == std::string::npos || split == 0 || split + 1 >= bare.size())
        return false;
    const std::string_view key(bare.data(), split);
    for (std::size_t i = 0; i < ownedKeys.size(); ++i) {
        const int32_t k = conf.Find(ownedKeys[i].c_str());
        if (written[i] || key != ownedKeys[i] || k == -1)
            continue;
        written[i] = true;
        result += ownedKeys[i];
        result += '=';
        result += conf.values[static_cast<size_t>(k)];
        // The line keeps its own ending.
        if (line.ends_with("\r\n"))
            result += "\r\n";
        else if (line.ends_with('\n'))
            result += '\n';
        return true;
    }
    return false;
}

} // namespace

void ConfFile::Load(const char* path)
{
    if (path == nullptr)
        return;
    InputFile file(path);
    if (!file.IsOpen())
        return;

    ExitOnOutOfMemory<OutOfMemoryExit::Settings>([&] {
        const auto addLine = [this](const std::string& line) {
            // The first "=" splits the line, unless it is the line's last
            // character: an entry needs a value. An empty key is refused by Add.
            const size_t split = line.find('=');
            if (split == std::string::npos || split + 1 >= line.size())
                return;
            Add(line.substr(0, split).c_str(), line.c_str() + split + 1);
        };

        std::string line;
        char buffer[4096];
        for (;;) {
            // A read error ends the file like its end does.
            const size_t got = file.Read(buffer, sizeof buffer);
            if (got == 0)
                break;
            for (size_t i = 0; i < got; ++i) {
                const char c = buffer[i];
                if (c == '\n') {
                    addLine(line);
                    line.clear();
                } else if (c == '\0') {
                    // Nothing from the zero byte's line on is read.
                    return;
                } else if (c != '\r') {
                    line.push_back(c);
                }
            }
        }
        addLine(line);
    });
}

bool ConfFile::Save(const char* path, std::string* reason) const
{
    return ExitOnOutOfMemory<OutOfMemoryExit::Settings>([&] {
        std::string text;
        for (int32_t i = 0; i < count; ++i) {
            text += keys[static_cast<size_t>(i)];
            text += '=';
            text += values[static_cast<size_t>(i)];
            text += "\r\n";
        }
        // Settings are small and a folder the user may not add files to is
        // common for them (a shared install folder): there the file itself is
        // rewritten, so the preferences still save.
        return SaveFileDurably(path, text.data(), text.size(), WhenFolderRefuses::WriteInPlace, reason);
    });
}

bool ConfFile::SaveKeys(const char* path, const std::vector<std::string>& ownedKeys,
                        std::string* reason) const
{
    if (path == nullptr) {
        if (reason != nullptr)
            *reason = std::strerror(ENOENT);
        return false;
    }
    return ExitOnOutOfMemory<OutOfMemoryExit::Settings>([&] {
        std::string text;
        if (!ReadAsItIs(path, text, reason))
            return false;
        // A reader stops at a zero byte: new lines go in front of its line.
        const std::size_t zero = text.find('\0');
        const std::size_t readable = zero == std::string::npos ? text.size() : text.rfind('\n', zero) + 1;
        std::vector<bool> written(ownedKeys.size(), false);
        std::string result;
        std::size_t start = 0;
        while (start < readable) {
            std::size_t end = text.find('\n', start);
            end = end == std::string::npos || end >= readable ? readable : end + 1;
            const std::string_view line(text.data() + start, end - start);
            if (!ReplaceOwnedEntry(*this, line, ownedKeys, written, result))
                result.append(line);
            start = end;
        }
        for (std::size_t i = 0; i < ownedKeys.size(); ++i) {
            const int32_t k = Find(ownedKeys[i].c_str());
            if (written[i] || k == -1)
                continue;
            if (!result.empty() && result.back() != '\n')
                result += "\r\n";
            result += ownedKeys[i];
            result += '=';
            result += values[static_cast<size_t>(k)];
            result += "\r\n";
        }
        result.append(text, readable, std::string::npos);
        return SaveFileDurably(path, result.data(), result.size(), WhenFolderRefuses::WriteInPlace, reason);
    });
}

int32_t ConfFile::Find(const char* key) const
{
    if (key == nullptr)
        return -1;
    for (int32_t i = 0; i < count; ++i) {
        if (keys[static_cast<size_t>(i)] == key)
            return i;
    }
    return -1;
}

void ConfFile::Add(const char* key, const char* value)
{
    if (key == nullptr || *key == '\0')
        return;
    ExitOnOutOfMemory<OutOfMemoryExit::Settings>([&] {
        if (count % kGrowth == 0) {
            keys.reserve(static_cast<size_t>(count) + kGrowth);
            values.reserve(static_cast<size_t>(count) + kGrowth);
        }
        keys.emplace_back(key);
        values.emplace_back(value != nullptr ? value : "");
        ++count;
    });
}

void ConfFile::SetValue(const char* value, int32_t index)
{
    if (index < 0 || index >= count)
        return;
    ExitOnOutOfMemory<OutOfMemoryExit::Settings>(
        [&] { values[static_cast<size_t>(index)] = value != nullptr ? value : ""; });
}

void ConfFile::Clear()
{
    // Releases the room as well, as a new store has none.
    std::vector<std::string>().swap(keys);
    std::vector<std::string>().swap(values);
    count = 0;
}

const char* ConfFile::GetKey(int32_t index) const
{
    if (index < 0 || index >= count)
        return nullptr;
    return keys[static_cast<size_t>(index)].c_str();
}

const char* ConfFile::GetValue(int32_t index) const
{
    if (index < 0 || index >= count)
        return nullptr;
    return values[static_cast<size_t>(index)].c_str();
}

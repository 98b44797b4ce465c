#include "settings/ConfFile.h"

#include "common/OutOfMemory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace {

// Room for entries is made this many at a time.
constexpr int32_t kGrowth = 64;

// The settings cannot be held with an entry missing: when memory runs out the
// process ends at once with status 1, as the catalogue does.
template <typename Action> decltype(auto) OrExitOnOutOfMemory(Action&& action)
{
    return ExitOnOutOfMemory<1>(std::forward<Action>(action));
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Closes the descriptor and removes the temporary file unless released.
class TemporaryFile final
{
public:
    TemporaryFile(int descriptor, std::string path) : fd(descriptor), name(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!name.empty())
            ::unlink(name.c_str());
    }

    int Descriptor() const { return fd; }
    const std::string& Name() const { return name; }

    bool Close()
    {
        const int result = ::close(fd);
        fd = -1;
        return result == 0;
    }
    void Keep() { name.clear(); }

private:
    int fd;
    std::string name;
};

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// The file a save really replaces: a symbolic link keeps pointing at the
// settings rather than being replaced by a plain file.
std::string SaveTarget(const char* path)
{
    char resolved[PATH_MAX];
    if (::realpath(path, resolved) != nullptr)
        return resolved;
    return path;
}

// Creates an empty file beside target that no one else is using, with the
// permissions a newly created config.conf would get.
TemporaryFile CreateTemporaryBeside(const std::string& target)
{
    const std::string stem = target + ".tmp" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem + std::to_string(attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return TemporaryFile(fd, std::move(name));
        if (errno != EEXIST)
            break;
    }
    return TemporaryFile(-1, std::string());
}

} // namespace

void ConfFile::Load(const char* path)
{
    if (path == nullptr)
        return;
    const FileHandle file(std::fopen(path, "rb"));
    if (!file)
        return;

    OrExitOnOutOfMemory([&] {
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
            const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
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

bool ConfFile::Save(const char* path) const
{
    if (path == nullptr || *path == '\0')
        return false;

    return OrExitOnOutOfMemory([&] {
        std::string text;
        for (int32_t i = 0; i < count; ++i) {
            text += keys[static_cast<size_t>(i)];
            text += '=';
            text += values[static_cast<size_t>(i)];
            text += "\r\n";
        }

        const std::string target = SaveTarget(path);
        struct stat existing;
        const bool exists = ::stat(target.c_str(), &existing) == 0;
        if (exists) {
            // A file the user may not write stays as it is, even where the
            // folder would let it be replaced.
            if (!S_ISREG(existing.st_mode) || ::access(target.c_str(), W_OK) != 0)
                return false;
        }

        TemporaryFile temporary = CreateTemporaryBeside(target);
        if (temporary.Descriptor() < 0)
            return false;
        if (exists)
            ::fchmod(temporary.Descriptor(), existing.st_mode & 07777);
        if (!WriteAll(temporary.Descriptor(), text) || ::fsync(temporary.Descriptor()) != 0 ||
            !temporary.Close())
            return false;
        if (std::rename(temporary.Name().c_str(), target.c_str()) != 0)
            return false;
        temporary.Keep();
        return true;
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
    OrExitOnOutOfMemory([&] {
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
    OrExitOnOutOfMemory([&] { values[static_cast<size_t>(index)] = value != nullptr ? value : ""; });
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

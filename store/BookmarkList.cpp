#include "store/BookmarkList.h"

#include "common/CsvTable.h"
#include "common/DurableFile.h"
#include "common/InputFile.h"
#include "common/IntToDecimal.h"
#include "common/Cp1252.h"
#include "common/RunInTwo.h"
#include "search/FoldText.h"
#include "store/Catalogue.h"

#include <QChar>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

constexpr std::array<std::string_view, 5> kHeader = {"id", "name", "x", "y", "note"};
// The name and the note are texts; the identifier and the place are numbers.
constexpr CsvColumns kTextColumns = 0b10010;
// More rows than fit in the largest file allowed.
constexpr std::size_t kMaxRows = kHeader.size() + BookmarkList::kMaxFileBytes / 8;

// What tells a row of the file from the others: its identifier and name.
std::uint64_t RowKey(int32_t id, std::string_view name)
{
    return std::hash<std::string_view>()(name) ^
           (static_cast<std::uint64_t>(static_cast<uint32_t>(id)) * 0x9E3779B97F4A7C15ull);
}

bool ReadInt(std::string_view cell, int32_t& value)
{
    const char* end = cell.data() + cell.size();
    const auto [at, error] = std::from_chars(cell.data(), end, value);
    return error == std::errc() && at == end && !cell.empty();
}

std::size_t CharacterCount(std::string_view utf8)
{
    return static_cast<std::size_t>(std::count_if(
        utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A character as the Windows-1252 byte a search compares, as the Find window
// takes what is typed: a character the code page lacks counts as its plain
// letter where it has one, else as a zero byte, which no typed text holds.
char SearchByte(char32_t c)
{
    int byte = Cp1252Code(c);
    if (byte < 0 && c <= 0xFFFF) {
        const QString decomposed = QChar(static_cast<char16_t>(c)).decomposition();
        if (!decomposed.isEmpty())
            byte = Cp1252Code(decomposed.at(0).unicode());
    }
    return byte < 0 ? '\0' : static_cast<char>(byte);
}

// UTF-8 text as the bytes a search compares, one byte a character.
void AppendSearchBytes(std::string& out, std::string_view utf8)
{
    for (std::size_t at = 0; at < utf8.size();) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80)
            out += utf8[at++];
        else
            out += SearchByte(NextUtf8Character(utf8, at));
    }
}

// Whether the eight bytes of text at at are all ASCII; block gets them.
bool AsciiBlock(std::string_view text, std::size_t at, std::uint64_t& block)
{
    if (at + 8 > text.size())
        return false;
    std::memcpy(&block, text.data() + at, 8);
    return (block & 0x8080808080808080ull) == 0;
}

// The same bytes folded (foldtext::Fold). Plain ASCII, most of a note, goes
// eight bytes at a time, of which only the capitals change.
void AppendFoldedSearchBytes(std::string& out, std::string_view utf8)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    std::uint64_t block = 0;
    const std::size_t from = out.size();
    out.resize(from + utf8.size()); // never more bytes than the UTF-8 has
    char* to = out.data() + from;
    for (std::size_t at = 0; at < utf8.size();) {
        if (AsciiBlock(utf8, at, block)) {
            // The high bit of (b + 0x80 - c) is set when b >= c, for b < 0x80.
            const std::uint64_t fromA = block + kOnes * (0x80 - 'A');
            const std::uint64_t pastZ = block + kOnes * (0x80 - 'Z' - 1);
            block |= (fromA & ~pastZ & kHighs) >> 2;
            std::memcpy(to, &block, 8);
            to += 8;
            at += 8;
        } else if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            *to++ = foldtext::Fold(utf8[at++]);
        } else {
            *to++ = foldtext::Fold(SearchByte(NextUtf8Character(utf8, at)));
        }
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

// A bookmark's name and note as the filter searches them.
std::string FoldedText(const Bookmark& bookmark)
{
    std::string bytes;
    bytes.reserve(bookmark.name.size() + 1 + bookmark.note.size());
    AppendFoldedSearchBytes(bytes, bookmark.name);
    bytes += '\n';
    AppendFoldedSearchBytes(bytes, bookmark.note);
    return bytes;
}

std::string Cp1252Name(std::string_view utf8)
{
    std::string bytes;
    for (std::size_t at = 0; at < utf8.size();) {
        const int byte = Cp1252Code(NextUtf8Character(utf8, at));
        if (byte < 0)
            return {}; // no catalogue name can be this one
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

// Whether a catalogue name (Windows-1252) reads as utf8, without making the
// UTF-8 text of each name.
bool SameName(std::string_view utf8, const char* cp1252)
{
    std::size_t at = 0;
    for (const char* c = cp1252; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (at >= utf8.size())
            return false;
        if (byte < 0x80) {
            if (utf8[at++] != *c)
                return false;
        } else if (NextUtf8Character(utf8, at) != Cp1252Char(byte)) {
            return false;
        }
    }
    return at == utf8.size();
}

// The rows of the file as bookmarks, after its header. With known (the keys
// of the rows as the file held them last), a row found where it was is only
// checked; the others are kept, with their keys in keys.
class BookmarkRows final : public CsvRowReader
{
public:
    explicit BookmarkRows(std::vector<Bookmark>& read, const std::vector<std::uint64_t>* known = nullptr,
                          std::vector<std::uint64_t>* keys = nullptr)
        : read_(read), known_(known), keys_(keys)
    {
    }

    bool Row(std::size_t, std::span<const std::string_view> cells, std::string& reason) override
    {
        if (header_) {
            header_ = false;
            if (std::equal(cells.begin(), cells.end(), kHeader.begin(), kHeader.end()))
                return true;
            reason = "the first line is not id,name,x,y,note";
            return false;
        }
        if (cells.size() != kHeader.size()) {
            reason = DecimalText(static_cast<int32_t>(cells.size())) + " fields where 5 belong";
            return false;
        }
        Bookmark bookmark;
        if (!ReadInt(cells[0], bookmark.id)) {
            reason = "the id is not a whole number";
            return false;
        }
        if (!ReadInt(cells[2], bookmark.x) || !ReadInt(cells[3], bookmark.y)) {
            reason = "x or y is not a whole number";
            return false;
        }
        const std::size_t row = rows_++;
        if (known_ != nullptr) {
            const std::uint64_t key = RowKey(bookmark.id, cells[1]);
            if (row < known_->size() && (*known_)[row] == key)
                return true;
            keys_->push_back(key);
        }
        bookmark.name = cells[1];
        bookmark.note = cells[4];
        read_.push_back(std::move(bookmark));
        return true;
    }

private:
    std::vector<Bookmark>& read_;
    const std::vector<std::uint64_t>* known_;
    std::vector<std::uint64_t>* keys_;
    std::size_t rows_ = 0;
    bool header_ = true;
};

// Bookmarked identifiers by a few bits of each: a system whose bit is clear
// is no bookmark's, which spares most systems of a big catalogue the look-up.
class IdFilter final
{
public:
    explicit IdFilter(std::size_t ids)
    {
        while (shift_ > 40 && (std::uint64_t{1} << (64 - shift_)) < ids * 8)
            --shift_;
        bits_.assign((std::size_t{1} << (64 - shift_)) / 64, 0);
    }
    void Add(int32_t id)
    {
        const std::uint64_t bit = Bit(id);
        bits_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    bool MayHold(int32_t id) const
    {
        const std::uint64_t bit = Bit(id);
        return (bits_[bit / 64] >> (bit % 64) & 1) != 0;
    }

private:
    std::uint64_t Bit(int32_t id) const
    {
        return (static_cast<std::uint64_t>(static_cast<uint32_t>(id)) * 0x9E3779B97F4A7C15ull) >> shift_;
    }
    // 64 - shift_ bits of the product: from 2^6 to 2^24 bits.
    int shift_ = 58;
    std::vector<std::uint64_t> bits_;
};

// Hashes a name held or looked at in place.
struct NameHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};

// Matches bookmark position to catalogue system index, which it follows:
// its name, place and identifier become the system's (and its folded text,
// when given, with them). True when any of them changed.
bool Follow(const CSystem_List& systems, std::vector<Bookmark>& bookmarks, int32_t position, int32_t system,
            PositionIndex& bySystem, std::vector<std::string>* folded)
{
    Bookmark& bookmark = bookmarks[static_cast<std::size_t>(position)];
    bookmark.system = system;
    bySystem.Add(system, position);
    const char* name = systems.GetName(system);
    if (name == nullptr)
        name = "";
    if (bookmark.id == systems.GetId(system) && bookmark.x == systems.GetX(system) &&
        bookmark.y == systems.GetY(system) && SameName(bookmark.name, name))
        return false;
    bookmark.id = systems.GetId(system);
    bookmark.x = systems.GetX(system);
    bookmark.y = systems.GetY(system);
    bookmark.name = Cp1252ToUtf8(name);
    if (folded != nullptr)
        (*folded)[static_cast<std::size_t>(position)] = FoldedText(bookmark);
    return true;
}

// Matches the bookmarks from first on, none of them matched yet, to systems
// that bySystem gives no bookmark: by identifier first, the first system in
// list order with it, as the viewer takes it; then by name, for a system
// the server gave a new identifier. True when any bookmark followed a change
// of its system (Follow).
bool MatchBookmarks(const CSystem_List& systems, std::vector<Bookmark>& bookmarks, std::size_t first,
                    PositionIndex& bySystem, std::vector<std::string>* folded)
{
    const auto at = [&bookmarks](int32_t p) -> const Bookmark& {
        return bookmarks[static_cast<std::size_t>(p)];
    };
    const auto count = static_cast<int32_t>(bookmarks.size());
    const int32_t systemCount = systems.GetCount();
    // Systems an earlier bookmark has are passed over.
    const bool othersMatched = bySystem.Size() > 0;
    bySystem.Reserve(bookmarks.size());
    PositionIndex byId;
    byId.Reserve(bookmarks.size() - first);
    IdFilter filter(bookmarks.size() - first);
    for (auto p = static_cast<int32_t>(first); p < count; ++p) {
        byId.Add(at(p).id, p);
        filter.Add(at(p).id);
    }
    bool moved = false;
    std::size_t unmatched = byId.Size();
    for (int32_t i = 0; i < systemCount && unmatched > 0; ++i) {
        const int32_t id = systems.GetId(i);
        if (!filter.MayHold(id))
            continue;
        const int32_t p = byId.Find(id);
        if (p < 0 || at(p).system >= 0 || (othersMatched && bySystem.Find(i) >= 0))
            continue;
        moved |= Follow(systems, bookmarks, p, i, bySystem, folded);
        --unmatched;
    }
    // Names are looked up where they lie, without a copy, and only those
    // whose first byte some wanted name starts with.
    std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> byName;
    std::array<bool, 256> firstBytes{};
    for (auto p = static_cast<int32_t>(first); p < count && unmatched > 0; ++p)
        if (at(p).system < 0 && at(byId.Find(at(p).id)).system < 0) {
            std::string name = Cp1252Name(at(p).name);
            if (name.empty())
                continue;
            firstBytes[static_cast<unsigned char>(name[0])] = true;
            byName.emplace(std::move(name), p);
        }
    for (int32_t i = 0; i < systemCount && !byName.empty(); ++i) {
        const char* name = systems.GetName(i);
        if (name == nullptr || !firstBytes[static_cast<unsigned char>(name[0])])
            continue;
        const auto found = byName.find(std::string_view(name));
        if (found == byName.end() || bySystem.Find(i) >= 0)
            continue;
        moved |= Follow(systems, bookmarks, found->second, i, bySystem, folded);
        byName.erase(found);
    }
    return moved;
}

QString FileName(const std::string& path)
{
    return QString::fromStdString(path);
}

} // namespace

BookmarkList::BookmarkList(Catalogue& catalogue, std::string path)
    : catalogue_(catalogue), name_(std::move(path))
{
    noteTimer_.setSingleShot(true);
    noteTimer_.setInterval(kNoteSaveDelayMs);
    connect(&noteTimer_, &QTimer::timeout, this, &BookmarkList::SaveNow);
    connect(&catalogue_, &Catalogue::aboutToReload, this, &BookmarkList::Unmatch);
    connect(&catalogue_, &Catalogue::systemsLoaded, this, &BookmarkList::SystemsLoaded);
    connect(this, &BookmarkList::readBeside, this, &BookmarkList::ReadDone, Qt::QueuedConnection);
}

BookmarkList::~BookmarkList()
{
    StopReading();
    SaveNow();
}

void BookmarkList::TakeFolder()
{
    StopReading();
    path_ = name_;
    if (!name_.starts_with('/')) {
        char folder[4096];
        if (getcwd(folder, sizeof folder) != nullptr)
            path_ = std::string(folder) + '/' + name_;
    }
    noteTimer_.stop();
    pending_ = false;
    readOnly_ = false;
    problem_.clear();
    bookmarks_.clear();
    folded_.clear();
    foldedBuilt_ = false;
    known_.clear();
    bySystem_.Clear();
}

void BookmarkList::Load()
{
    TakeFolder();
    Reading reading;
    ReadAll(reading, nullptr);
    TakeIn(reading);
}

void BookmarkList::LoadLater()
{
    TakeFolder();
    state_ = State::Asked;
}

void BookmarkList::LoadBeside()
{
    if (state_ == State::Unasked)
        LoadLater();
    if (state_ != State::Asked || reading_.joinable())
        return;
    const quint64 round = ++readRound_;
    // The systems change only after aboutToReload, where Unmatch waits for
    // the reading: meanwhile it may match against them as the windows read
    // them, unless a reload is under way.
    const CSystem_List* systems = systemsIn_ ? &catalogue_.Systems() : nullptr;
    reading_ = StartThread([this, round, systems] {
        ReadAll(beside_, systems);
        Q_EMIT readBeside(round, QPrivateSignal());
    });
    if (!reading_.joinable())
        WaitForLoad();
}

void BookmarkList::ReadDone(quint64 round)
{
    if (round == readRound_)
        WaitForLoad();
}

void BookmarkList::WaitForLoad()
{
    if (state_ != State::Asked)
        return;
    Reading reading;
    if (reading_.joinable()) {
        reading_.join();
        reading = std::move(beside_);
        beside_ = Reading{};
    } else {
        ReadAll(reading, nullptr);
    }
    ++readRound_;
    TakeIn(reading);
}

void BookmarkList::StopReading()
{
    if (reading_.joinable())
        reading_.join();
    beside_ = Reading{};
    ++readRound_;
}

void BookmarkList::ReadAll(Reading& reading, const CSystem_List* systems) const
{
    reading.stamp = FileStamp();
    if (!ReadFile(reading.bookmarks, reading.failure)) {
        reading.good = false;
        reading.bookmarks.clear();
        return;
    }
    // Folded for the filter here, beside the windows, so that its first
    // keystroke finds them ready.
    reading.folded.reserve(reading.bookmarks.size());
    reading.keys.reserve(reading.bookmarks.size());
    for (const Bookmark& bookmark : reading.bookmarks) {
        reading.folded.push_back(FoldedText(bookmark));
        reading.keys.push_back(Key(bookmark));
    }
    if (systems != nullptr) {
        reading.moved = MatchBookmarks(*systems, reading.bookmarks, 0, reading.bySystem, &reading.folded);
        reading.matched = true;
    }
}

void BookmarkList::TakeIn(Reading& reading)
{
    state_ = State::Read;
    stamp_ = reading.stamp;
    bookmarks_ = std::move(reading.bookmarks);
    folded_ = std::move(reading.folded);
    foldedBuilt_ = folded_.size() == bookmarks_.size();
    known_ = std::move(reading.keys);
    if (!reading.good) {
        readOnly_ = true;
        Report(reading.failure);
    }
    if (!reading.matched) {
        Match();
        return;
    }
    bySystem_ = std::move(reading.bySystem);
    if (!bookmarks_.empty())
        Matched(reading.moved);
}

bool BookmarkList::ReadFile(std::vector<Bookmark>& read, QString& failure,
                            std::vector<std::uint64_t>* keys) const
{
    const QString name = FileName(name_);
    const QString readOnly =
        QStringLiteral(" Bookmarks stay read-only until the file is mended or moved away.");
    InputFile file(path_.c_str());
    if (!file.IsOpen()) {
        if (file.OpenError() == ENOENT)
            return true;
        failure = name + QStringLiteral(" cannot be read: ") +
                  QString::fromLocal8Bit(std::strerror(file.OpenError())) + QStringLiteral(".") + readOnly;
        return false;
    }
    if (file.Size() > kMaxFileBytes) {
        failure = name + QStringLiteral(" is larger than 64 MB.") + readOnly;
        return false;
    }
    // One read of the size the file has, then whatever it grew by meanwhile.
    std::string bytes(static_cast<std::size_t>(std::max<int64_t>(file.Size(), 0)), '\0');
    std::size_t got = 0;
    for (std::size_t n; got < bytes.size() && (n = file.Read(bytes.data() + got, bytes.size() - got)) > 0;)
        got += n;
    bytes.resize(got);
    char buffer[1 << 16];
    for (std::size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, n);
        if (bytes.size() > static_cast<std::size_t>(kMaxFileBytes)) {
            failure = name + QStringLiteral(" is larger than 64 MB.") + readOnly;
            return false;
        }
    }
    if (file.Failed()) {
        failure = name + QStringLiteral(" cannot be read.") + readOnly;
        return false;
    }
    CsvError error;
    BookmarkRows rows(read, keys != nullptr ? &known_ : nullptr, keys);
    if (!ReadCsvRows(bytes, rows, &error, {.maxRows = kMaxRows, .textColumns = kTextColumns})) {
        failure = name + QStringLiteral(" cannot be read, line ") +
                  QString::fromStdString(DecimalText(static_cast<int32_t>(error.line))) +
                  QStringLiteral(": ") + QString::fromStdString(error.reason) + QStringLiteral(".") +
                  readOnly;
        return false;
    }
    return true;
}

std::uint64_t BookmarkList::Key(const Bookmark& bookmark)
{
    return RowKey(bookmark.id, bookmark.name);
}

BookmarkList::Stamp BookmarkList::FileStamp() const
{
    struct stat status = {};
    if (path_.empty() || stat(path_.c_str(), &status) != 0)
        return {};
    return {true, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

std::string BookmarkList::FilterNeedle(std::string_view text)
{
    std::string bytes;
    AppendSearchBytes(bytes, text);
    return foldtext::FoldedNeedle(bytes);
}

void BookmarkList::FoldAll() const
{
    if (foldedBuilt_)
        return;
    folded_.clear();
    folded_.reserve(bookmarks_.size());
    for (const Bookmark& bookmark : bookmarks_)
        folded_.push_back(FoldedText(bookmark));
    foldedBuilt_ = true;
}

void BookmarkList::Filter(const std::string& needle, std::vector<int32_t>& positions) const
{
    positions.clear();
    positions.reserve(bookmarks_.size());
    if (needle.empty()) {
        for (int32_t i = 0; i < Count(); ++i)
            positions.push_back(i);
        return;
    }
    FoldAll();
    for (std::size_t i = 0; i < folded_.size(); ++i)
        if (foldtext::Contains(folded_[i], needle))
            positions.push_back(static_cast<int32_t>(i));
}

void BookmarkList::Refine(const std::string& needle, std::vector<int32_t>& positions) const
{
    if (needle.empty())
        return;
    FoldAll();
    std::erase_if(positions, [&](int32_t p) {
        return p < 0 || p >= Count() || !foldtext::Contains(folded_[static_cast<std::size_t>(p)], needle);
    });
}

int32_t BookmarkList::OfSystem(int32_t system) const
{
    return bySystem_.Find(system);
}

void BookmarkList::IndexSystem(int32_t position)
{
    const Bookmark& bookmark = At(position);
    if (bookmark.system >= 0)
        bySystem_.Add(bookmark.system, position);
}

void BookmarkList::IndexSystems()
{
    bySystem_.Clear();
    for (int32_t p = 0; p < Count(); ++p)
        IndexSystem(p);
}

void BookmarkList::Unmatch()
{
    // A reading under way may be matching against the systems about to go.
    if (reading_.joinable())
        WaitForLoad();
    systemsIn_ = false;
    bySystem_.Clear();
    for (Bookmark& bookmark : bookmarks_)
        bookmark.system = -1;
    if (!bookmarks_.empty())
        Q_EMIT changed();
}

void BookmarkList::SystemsLoaded()
{
    systemsIn_ = true;
    Match();
}

void BookmarkList::Match()
{
    bySystem_.Clear();
    for (Bookmark& bookmark : bookmarks_)
        bookmark.system = -1;
    if (bookmarks_.empty())
        return;
    Matched(
        MatchBookmarks(catalogue_.Systems(), bookmarks_, 0, bySystem_, foldedBuilt_ ? &folded_ : nullptr));
}

void BookmarkList::Matched(bool moved)
{
    if (moved && !readOnly_) {
        pending_ = true;
        Save();
    }
    Q_EMIT changed();
}

int32_t BookmarkList::Add(int32_t system)
{
    WaitForLoad();
    const CSystem_List& systems = catalogue_.Systems();
    if (readOnly_ || system < 0 || system >= systems.GetCount())
        return -1;
    if (const int32_t existing = OfSystem(system); existing >= 0)
        return existing;
    Bookmark bookmark;
    bookmark.id = systems.GetId(system);
    const char* name = systems.GetName(system);
    bookmark.name = Cp1252ToUtf8(name != nullptr ? name : "");
    bookmark.x = systems.GetX(system);
    bookmark.y = systems.GetY(system);
    bookmark.system = system;
    if (foldedBuilt_)
        folded_.push_back(FoldedText(bookmark));
    bookmarks_.push_back(std::move(bookmark));
    IndexSystem(Count() - 1);
    pending_ = true;
    Save();
    Q_EMIT changed();
    return Count() - 1;
}

bool BookmarkList::Remove(int32_t position)
{
    return Remove(std::span<const int32_t>(&position, 1));
}

bool BookmarkList::Remove(std::span<const int32_t> positions)
{
    WaitForLoad();
    if (readOnly_)
        return false;
    std::vector<bool> gone(bookmarks_.size(), false);
    bool any = false;
    for (const int32_t position : positions)
        if (position >= 0 && position < Count()) {
            gone[static_cast<std::size_t>(position)] = true;
            any = true;
        }
    if (!any)
        return false;
    std::size_t kept = 0;
    for (std::size_t p = 0; p < bookmarks_.size(); ++p) {
        if (gone[p])
            continue;
        if (kept != p) {
            bookmarks_[kept] = std::move(bookmarks_[p]);
            if (foldedBuilt_)
                folded_[kept] = std::move(folded_[p]);
        }
        ++kept;
    }
    bookmarks_.resize(kept);
    if (foldedBuilt_)
        folded_.resize(kept);
    IndexSystems();
    pending_ = true;
    Save();
    Q_EMIT changed();
    return true;
}

bool BookmarkList::SetNote(int32_t position, std::string note, QString* refusal)
{
    WaitForLoad();
    QString reason;
    if (readOnly_)
        reason = problem_;
    else if (position < 0 || position >= Count())
        reason = QStringLiteral("There is no such bookmark.");
    else if (const std::size_t characters = CharacterCount(note); characters > kMaxNoteCharacters)
        reason = QStringLiteral("A note holds at most 100,000 characters; this one would hold ") +
                 QString::fromStdString(
                     GroupedDecimal(static_cast<int32_t>(std::min<std::size_t>(characters, INT32_MAX)))) +
                 QStringLiteral(". The note is kept as it was.");
    if (!reason.isEmpty()) {
        if (refusal != nullptr)
            *refusal = reason;
        return false;
    }
    Bookmark& bookmark = bookmarks_[static_cast<std::size_t>(position)];
    if (bookmark.note == note)
        return true;
    bookmark.note = std::move(note);
    if (foldedBuilt_)
        folded_[static_cast<std::size_t>(position)] = FoldedText(bookmark);
    pending_ = true;
    noteTimer_.start();
    return true;
}

void BookmarkList::SaveNow()
{
    noteTimer_.stop();
    if (pending_)
        Save();
}

bool BookmarkList::WriteFile(std::vector<std::uint64_t>& keys)
{
    const QString name = FileName(name_);
    // Handed to the save a piece at a time: the disk writes the first pieces
    // while the next are made, and no copy of the whole file is held.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    DurableFile file(path_.c_str(), WhenFolderRefuses::Fail);
    std::string piece;
    piece.reserve(kPiece + 4096);
    std::size_t written = 0;
    const auto fits = [&] { return written + piece.size() <= static_cast<std::size_t>(kMaxFileBytes); };
    AppendCsvRow(piece, kHeader, kTextColumns);
    keys.clear();
    keys.reserve(bookmarks_.size());
    for (const Bookmark& bookmark : bookmarks_) {
        char id[kDecimalBufferSize], x[kDecimalBufferSize], y[kDecimalBufferSize];
        IntToDecimal(bookmark.id, id);
        IntToDecimal(bookmark.x, x);
        IntToDecimal(bookmark.y, y);
        const std::array<std::string_view, 5> cells = {id, bookmark.name, x, y, bookmark.note};
        AppendCsvRow(piece, cells, kTextColumns);
        keys.push_back(Key(bookmark));
        if (piece.size() < kPiece)
            continue;
        if (!fits())
            break;
        file.Write(piece.data(), piece.size());
        written += piece.size();
        piece.clear();
    }
    // Left unfinished, the save leaves the file as it was.
    if (!fits()) {
        Report(QStringLiteral("The bookmarks would make ") + name +
               QStringLiteral(" larger than 64 MB, so it was not saved. Shorten or remove some notes."));
        return false;
    }
    file.Write(piece.data(), piece.size());
    if (!file.Commit()) {
        Report(QStringLiteral("Cannot save ") + name + QStringLiteral(": ") +
               QString::fromLocal8Bit(file.Failure()) +
               QStringLiteral(". The bookmarks are kept and saved with the next change."));
        return false;
    }
    return true;
}

bool BookmarkList::TakeHandAddedRows(bool& added)
{
    added = false;
    // The rows still where the file held them are passed over as they are
    // read; of the others, those the file held elsewhere or that are ours
    // are found in one pass over each.
    std::vector<Bookmark> rows;
    std::vector<std::uint64_t> keys;
    QString failure;
    if (!ReadFile(rows, failure, &keys)) {
        readOnly_ = true;
        Report(failure);
        Q_EMIT changed();
        return false;
    }
    if (rows.empty())
        return true;
    std::vector<std::uint64_t> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::vector<bool> old(sorted.size(), false);
    const auto mark = [&](std::uint64_t key) {
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), key);
        if (at != sorted.end() && *at == key)
            old[static_cast<std::size_t>(at - sorted.begin())] = true;
    };
    for (const std::uint64_t key : known_)
        mark(key);
    for (const Bookmark& bookmark : bookmarks_)
        mark(Key(bookmark));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto at = std::lower_bound(sorted.begin(), sorted.end(), keys[r]);
        if (old[static_cast<std::size_t>(at - sorted.begin())])
            continue;
        if (foldedBuilt_)
            folded_.push_back(FoldedText(rows[r]));
        bookmarks_.push_back(std::move(rows[r]));
        added = true;
    }
    return true;
}

bool BookmarkList::Save()
{
    if (readOnly_ || path_.empty())
        return false;
    // Rows added by hand since the file was last read or written are kept.
    // A file no one touched since it was last read or written holds nothing new.
    const std::size_t had = bookmarks_.size();
    bool added = false;
    if (FileStamp() != stamp_ && !TakeHandAddedRows(added))
        return false;
    std::vector<std::uint64_t> keys;
    if (!WriteFile(keys))
        return false;
    stamp_ = FileStamp();
    known_ = std::move(keys);
    pending_ = false;
    problem_.clear();
    // The rows added by hand find their systems among those no bookmark has.
    if (added && systemsIn_)
        Matched(MatchBookmarks(catalogue_.Systems(), bookmarks_, had, bySystem_,
                               foldedBuilt_ ? &folded_ : nullptr));
    else if (added)
        Q_EMIT changed();
    return true;
}

void BookmarkList::Report(const QString& message)
{
    if (message == problem_)
        return;
    problem_ = message;
    Q_EMIT problem(message);
}

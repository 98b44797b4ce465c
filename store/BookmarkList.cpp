#include "store/BookmarkList.h"

#include "common/CsvTable.h"
#include "common/DurableFile.h"
#include "common/InputFile.h"
#include "common/IntToDecimal.h"
#include "common/Cp1252.h"
#include "search/FoldText.h"
#include "store/Catalogue.h"

#include <QChar>

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

constexpr std::array<std::string_view, 5> kHeader = {"id", "name", "x", "y", "note"};
// The name and the note are texts; the identifier and the place are numbers.
constexpr CsvColumns kTextColumns = 0b10010;
// More rows than fit in the largest file allowed.
constexpr std::size_t kMaxRows = kHeader.size() + BookmarkList::kMaxFileBytes / 8;

bool ReadInt(const std::string& cell, int32_t& value)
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

// UTF-8 text as the Windows-1252 bytes a search compares, one byte a
// character, as the Find window takes what is typed: a character the code page
// lacks counts as its plain letter where it has one, else as a zero byte,
// which no typed text holds.
void AppendSearchBytes(std::string& out, std::string_view utf8)
{
    for (std::size_t at = 0; at < utf8.size();) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            out += utf8[at++];
            continue;
        }
        const char32_t c = NextUtf8Character(utf8, at);
        int byte = Cp1252Code(c);
        if (byte < 0 && c <= 0xFFFF) {
            const QString decomposed = QChar(static_cast<char16_t>(c)).decomposition();
            if (!decomposed.isEmpty())
                byte = Cp1252Code(decomposed.at(0).unicode());
        }
        out += byte < 0 ? '\0' : static_cast<char>(byte);
    }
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
    connect(&catalogue_, &Catalogue::systemsLoaded, this, &BookmarkList::Match);
}

BookmarkList::~BookmarkList()
{
    SaveNow();
}

void BookmarkList::Load()
{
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
    known_.clear();
    stamp_ = FileStamp();
    QString failure;
    if (!ReadFile(bookmarks_, failure)) {
        bookmarks_.clear();
        readOnly_ = true;
        Report(failure);
    }
    known_.reserve(bookmarks_.size());
    for (const Bookmark& bookmark : bookmarks_)
        known_.insert(Key(bookmark));
    // Folded for the filter when it is first used, not at every start.
    folded_.clear();
    foldedBuilt_ = false;
    Match();
}

bool BookmarkList::ReadFile(std::vector<Bookmark>& read, QString& failure) const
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
    std::vector<CsvRow> rows;
    CsvError error;
    const auto fail = [&](std::size_t line, const std::string& reason) {
        failure = name + QStringLiteral(" cannot be read, line ") +
                  QString::fromStdString(DecimalText(static_cast<int32_t>(line))) + QStringLiteral(": ") +
                  QString::fromStdString(reason) + QStringLiteral(".") + readOnly;
        return false;
    };
    if (!ReadCsv(bytes, rows, &error, {.maxRows = kMaxRows, .textColumns = kTextColumns}))
        return fail(error.line, error.reason);
    if (rows.empty())
        return true;
    if (!std::equal(rows[0].cells.begin(), rows[0].cells.end(), kHeader.begin(), kHeader.end()))
        return fail(rows[0].line, "the first line is not id,name,x,y,note");
    read.reserve(rows.size() - 1);
    for (std::size_t r = 1; r < rows.size(); ++r) {
        CsvRow& row = rows[r];
        if (row.cells.size() != kHeader.size())
            return fail(row.line,
                        DecimalText(static_cast<int32_t>(row.cells.size())) + " fields where 5 belong");
        Bookmark bookmark;
        if (!ReadInt(row.cells[0], bookmark.id))
            return fail(row.line, "the id is not a whole number");
        if (!ReadInt(row.cells[2], bookmark.x) || !ReadInt(row.cells[3], bookmark.y))
            return fail(row.line, "x or y is not a whole number");
        bookmark.name = std::move(row.cells[1]);
        bookmark.note = std::move(row.cells[4]);
        read.push_back(std::move(bookmark));
    }
    return true;
}

std::uint64_t BookmarkList::Key(const Bookmark& bookmark)
{
    const std::uint64_t name = std::hash<std::string_view>()(bookmark.name);
    return name ^ (static_cast<std::uint64_t>(static_cast<uint32_t>(bookmark.id)) * 0x9E3779B97F4A7C15ull);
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

std::string BookmarkList::Folded(const Bookmark& bookmark) const
{
    std::string bytes;
    bytes.reserve(bookmark.name.size() + 1 + bookmark.note.size());
    AppendSearchBytes(bytes, bookmark.name);
    bytes += '\n';
    AppendSearchBytes(bytes, bookmark.note);
    for (char& c : bytes)
        c = foldtext::Fold(c);
    return bytes;
}

std::string BookmarkList::FilterNeedle(std::string_view text)
{
    std::string bytes;
    AppendSearchBytes(bytes, text);
    return foldtext::FoldedNeedle(bytes);
}

namespace {

bool Holds(const std::string& haystack, const std::string& needle)
{
    return memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

} // namespace

void BookmarkList::FoldAll() const
{
    if (foldedBuilt_)
        return;
    folded_.clear();
    folded_.reserve(bookmarks_.size());
    for (const Bookmark& bookmark : bookmarks_)
        folded_.push_back(Folded(bookmark));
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
        if (Holds(folded_[i], needle))
            positions.push_back(static_cast<int32_t>(i));
}

void BookmarkList::Refine(const std::string& needle, std::vector<int32_t>& positions) const
{
    if (needle.empty())
        return;
    FoldAll();
    std::erase_if(positions, [&](int32_t p) {
        return p < 0 || p >= Count() || !Holds(folded_[static_cast<std::size_t>(p)], needle);
    });
}

int32_t BookmarkList::OfSystem(int32_t system) const
{
    const auto found = bySystem_.find(system);
    return found == bySystem_.end() ? -1 : found->second;
}

void BookmarkList::IndexSystem(int32_t position)
{
    const Bookmark& bookmark = At(position);
    if (bookmark.system >= 0)
        bySystem_.emplace(bookmark.system, position);
}

void BookmarkList::Unmatch()
{
    bySystem_.clear();
    for (Bookmark& bookmark : bookmarks_)
        bookmark.system = -1;
    if (!bookmarks_.empty())
        Q_EMIT changed();
}

void BookmarkList::Match()
{
    bySystem_.clear();
    for (Bookmark& bookmark : bookmarks_)
        bookmark.system = -1;
    if (bookmarks_.empty())
        return;
    const CSystem_List& systems = catalogue_.Systems();
    const int32_t count = systems.GetCount();
    // By identifier first: the first system in list order with it, as the
    // viewer takes it.
    std::unordered_map<int32_t, int32_t> byId;
    for (int32_t p = 0; p < Count(); ++p)
        byId.emplace(bookmarks_[static_cast<std::size_t>(p)].id, p);
    for (int32_t i = 0; i < count; ++i) {
        const auto found = byId.find(systems.GetId(i));
        if (found == byId.end())
            continue;
        bookmarks_[static_cast<std::size_t>(found->second)].system = i;
        bySystem_.emplace(i, found->second);
        byId.erase(found);
    }
    // Then by name, for a system the server gave a new identifier.
    std::unordered_map<std::string, int32_t> byName;
    for (int32_t p = 0; p < Count(); ++p)
        if (At(p).system < 0 && byId.count(At(p).id) != 0)
            byName.emplace(Cp1252Name(At(p).name), p);
    byName.erase(std::string());
    for (int32_t i = 0; i < count && !byName.empty(); ++i) {
        const char* name = systems.GetName(i);
        const auto found = byName.find(name != nullptr ? name : "");
        if (found == byName.end() || bySystem_.count(i) != 0)
            continue;
        bookmarks_[static_cast<std::size_t>(found->second)].system = i;
        bySystem_.emplace(i, found->second);
        byName.erase(found);
    }
    // A bookmark follows its system's new name, place and identifier.
    bool moved = false;
    for (std::size_t p = 0; p < bookmarks_.size(); ++p) {
        Bookmark& bookmark = bookmarks_[p];
        if (bookmark.system < 0)
            continue;
        const int32_t i = bookmark.system;
        const char* name = systems.GetName(i);
        std::string utf8 = Cp1252ToUtf8(name != nullptr ? name : "");
        if (bookmark.id == systems.GetId(i) && bookmark.x == systems.GetX(i) &&
            bookmark.y == systems.GetY(i) && bookmark.name == utf8)
            continue;
        bookmark.id = systems.GetId(i);
        bookmark.x = systems.GetX(i);
        bookmark.y = systems.GetY(i);
        bookmark.name = std::move(utf8);
        if (foldedBuilt_)
            folded_[p] = Folded(bookmark);
        moved = true;
    }
    if (moved && !readOnly_) {
        pending_ = true;
        Save();
    }
    Q_EMIT changed();
}

int32_t BookmarkList::Add(int32_t system)
{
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
        folded_.push_back(Folded(bookmark));
    bookmarks_.push_back(std::move(bookmark));
    IndexSystem(Count() - 1);
    pending_ = true;
    Save();
    Q_EMIT changed();
    return Count() - 1;
}

bool BookmarkList::Remove(int32_t position)
{
    if (readOnly_ || position < 0 || position >= Count())
        return false;
    bookmarks_.erase(bookmarks_.begin() + position);
    if (foldedBuilt_)
        folded_.erase(folded_.begin() + position);
    bySystem_.clear();
    for (int32_t p = 0; p < Count(); ++p)
        IndexSystem(p);
    pending_ = true;
    Save();
    Q_EMIT changed();
    return true;
}

bool BookmarkList::SetNote(int32_t position, std::string note, QString* refusal)
{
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
        folded_[static_cast<std::size_t>(position)] = Folded(bookmark);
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

std::string BookmarkList::Written() const
{
    std::string out;
    std::size_t bytes = 64;
    for (const Bookmark& bookmark : bookmarks_)
        bytes += bookmark.name.size() + bookmark.note.size() + 40;
    out.reserve(bytes);
    AppendCsvRow(out, kHeader, kTextColumns);
    for (const Bookmark& bookmark : bookmarks_) {
        char id[kDecimalBufferSize], x[kDecimalBufferSize], y[kDecimalBufferSize];
        IntToDecimal(bookmark.id, id);
        IntToDecimal(bookmark.x, x);
        IntToDecimal(bookmark.y, y);
        const std::array<std::string_view, 5> cells = {id, bookmark.name, x, y, bookmark.note};
        AppendCsvRow(out, cells, kTextColumns);
    }
    return out;
}

bool BookmarkList::Save()
{
    if (readOnly_ || path_.empty())
        return false;
    // Rows added by hand since the file was last read or written are kept.
    // A file no one touched since it was last read or written holds nothing new.
    std::vector<Bookmark> onDisk;
    if (FileStamp() != stamp_) {
        QString failure;
        if (!ReadFile(onDisk, failure)) {
            readOnly_ = true;
            Report(failure);
            Q_EMIT changed();
            return false;
        }
    }
    std::unordered_set<std::uint64_t> ours;
    if (!onDisk.empty()) {
        ours.reserve(bookmarks_.size());
        for (const Bookmark& bookmark : bookmarks_)
            ours.insert(Key(bookmark));
    }
    bool added = false;
    for (Bookmark& bookmark : onDisk) {
        const std::uint64_t key = Key(bookmark);
        if (known_.count(key) != 0 || ours.count(key) != 0)
            continue;
        if (foldedBuilt_)
            folded_.push_back(Folded(bookmark));
        bookmarks_.push_back(std::move(bookmark));
        added = true;
    }
    const std::string text = Written();
    const QString name = FileName(name_);
    if (text.size() > static_cast<std::size_t>(kMaxFileBytes)) {
        Report(QStringLiteral("The bookmarks would make ") + name +
               QStringLiteral(" larger than 64 MB, so it was not saved. Shorten or remove some notes."));
        return false;
    }
    std::string reason;
    if (!SaveFileDurably(path_.c_str(), text.data(), text.size(), WhenFolderRefuses::Fail, &reason)) {
        Report(QStringLiteral("Cannot save ") + name + QStringLiteral(": ") + QString::fromLocal8Bit(reason) +
               QStringLiteral(". The bookmarks are kept and saved with the next change."));
        return false;
    }
    stamp_ = FileStamp();
    known_.clear();
    known_.reserve(bookmarks_.size());
    for (const Bookmark& bookmark : bookmarks_)
        known_.insert(Key(bookmark));
    pending_ = false;
    problem_.clear();
    if (added) {
        Match();
        Q_EMIT changed();
    }
    return true;
}

void BookmarkList::Report(const QString& message)
{
    if (message == problem_)
        return;
    problem_ = message;
    Q_EMIT problem(message);
}

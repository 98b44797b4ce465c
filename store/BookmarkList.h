#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Catalogue;

// A system the player marked, with the player's note. Texts are UTF-8; the
// name, place and identifier are the system's as last seen in the catalogue.
struct Bookmark
{
    int32_t id = 0;
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    std::string note;
    // Index of the system in the catalogue's list; -1 while it is not there.
    int32_t system = -1;
};

// The player's bookmarks, kept in a CSV file (header id,name,x,y,note) that
// every change is saved to through the durable save. It follows the
// catalogue: each load matches every bookmark to a system by identifier, then
// by name, and a bookmark whose system is gone stays, with its saved name,
// place and note, until the player removes it.
//
// The file is read again before each save, so rows added to it by hand while
// the program runs are kept. A file that cannot be read is never written: the
// list turns read-only and says why, until the program starts again.
class BookmarkList final : public QObject
{
    Q_OBJECT

public:
    static constexpr std::size_t kMaxNoteCharacters = 100000;
    static constexpr std::int64_t kMaxFileBytes = 64 << 20;
    // How long after the last change of a note it is saved.
    static constexpr int kNoteSaveDelayMs = 1000;

    explicit BookmarkList(Catalogue& catalogue, std::string path = "bookmarks.csv");
    // Saves what is still to be saved.
    ~BookmarkList() override;
    BookmarkList(const BookmarkList&) = delete;
    BookmarkList& operator=(const BookmarkList&) = delete;

    // Reads the file (a missing one holds no bookmarks) and matches it to the
    // catalogue. Nothing is saved before the first Load.
    void Load();

    int32_t Count() const { return static_cast<int32_t>(bookmarks_.size()); }
    const Bookmark& At(int32_t position) const { return bookmarks_[static_cast<std::size_t>(position)]; }
    // The position of the bookmark of catalogue system index, or -1.
    int32_t OfSystem(int32_t system) const;

    bool ReadOnly() const { return readOnly_; }
    // Why the file is read-only, or why the last save failed; empty when all is well.
    const QString& Problem() const { return problem_; }

    // Adds a bookmark of catalogue system index at the end and saves; its
    // position, or -1 when it cannot be added (read-only, a bad index).
    int32_t Add(int32_t system);
    // Removes a bookmark and saves. False when read-only.
    bool Remove(int32_t position);
    // Sets a note, saved within kNoteSaveDelayMs. False, with the reason in
    // refusal and the note left as it was, when read-only or too long.
    bool SetNote(int32_t position, std::string note, QString* refusal = nullptr);
    // Saves at once what is waiting to be saved.
    void SaveNow();
    bool SavePending() const { return pending_; }

    // Positions of the bookmarks whose name or note holds the needle, folded
    // as Find folds names (FilterNeedle), in list order; all for an empty one.
    void Filter(const std::string& needle, std::vector<int32_t>& positions) const;
    // Keeps of positions those whose name or note holds the needle: typing
    // on narrows what the last filter found.
    void Refine(const std::string& needle, std::vector<int32_t>& positions) const;
    // A typed filter text (UTF-8) as the needle Filter takes.
    static std::string FilterNeedle(std::string_view text);

Q_SIGNALS:
    // Bookmarks came or went, or their systems moved in the catalogue.
    void changed();
    // Something the player must hear: the file cannot be read, a save failed.
    // Sent once for each new problem.
    void problem(const QString& message);

private:
    bool ReadFile(std::vector<Bookmark>& read, QString& failure) const;
    bool Save();
    std::string Written() const;
    void Match();
    void Unmatch();
    void Report(const QString& message);
    void IndexSystem(int32_t position);
    static std::uint64_t Key(const Bookmark& bookmark);
    // The file as it was when last read or written (its identity, size and
    // time of change), to tell whether anyone changed it since.
    struct Stamp
    {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp FileStamp() const;
    std::string Folded(const Bookmark& bookmark) const;

    Catalogue& catalogue_;
    // The file as the player knows it, and where it is: the working folder
    // is taken when the file is read, so that a save at the end still
    // writes there.
    std::string name_;
    std::string path_;
    std::vector<Bookmark> bookmarks_;
    // The folded name and note of each bookmark, for the filter, made when
    // it is first used.
    void FoldAll() const;
    mutable std::vector<std::string> folded_;
    mutable bool foldedBuilt_ = false;
    // Catalogue system index to bookmark position.
    std::unordered_map<int32_t, int32_t> bySystem_;
    // The rows the file held when it was last read or written: a row not
    // among them was added by hand meanwhile.
    std::unordered_set<std::uint64_t> known_;
    Stamp stamp_;
    bool readOnly_ = false;
    bool pending_ = false;
    QString problem_;
    QTimer noteTimer_;
};

#pragma once

#include "store/PositionIndex.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class Catalogue;
class CSystem_List;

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
//
// At the start the file is read on a thread of its own (LoadLater, then
// LoadBeside), so that a big one does not hold the windows up; whatever
// needs the bookmarks before they are in (a change, WaitForLoad) waits for
// them, and nothing is written before the file was read.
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
    // The file is to be read: the working folder is taken now, the reading
    // starts with LoadBeside, and anything that needs the bookmarks earlier
    // reads them at once.
    void LoadLater();
    // Reads the file asked for (by LoadLater, or now) on a thread of its own
    // and takes the bookmarks in from the event loop, where changed says
    // they are in. Nothing happens once they are in or while they are read.
    void LoadBeside();
    // Takes in the bookmarks asked for now, waiting for their reading if it
    // is under way.
    void WaitForLoad();
    // Asked for and not in yet: meanwhile the list is empty.
    bool Loading() const { return state_ == State::Asked; }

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
    // Removes the bookmarks at positions, in any order, with one save. False
    // when read-only.
    bool Remove(std::span<const int32_t> positions);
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

    // Sent on the reading thread and received here from the event loop.
    void readBeside(quint64 round, QPrivateSignal);

private:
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
    // What a reading of the file found, made on any thread.
    struct Reading
    {
        bool good = true;
        QString failure;
        Stamp stamp;
        std::vector<Bookmark> bookmarks;
        std::vector<std::string> folded;
        std::vector<std::uint64_t> keys;
        // Matched to the systems beside the windows, and whether a bookmark
        // followed a change of its system.
        bool matched = false;
        bool moved = false;
        PositionIndex bySystem;
    };
    enum class State
    {
        // No reading asked for: nothing is saved.
        Unasked,
        Asked,
        Read,
    };

    // Reads the file's rows into read: all of them, or, with keys, those not
    // where the file held them when last read or written (known_), whose
    // keys go to keys.
    bool ReadFile(std::vector<Bookmark>& read, QString& failure,
                  std::vector<std::uint64_t>* keys = nullptr) const;
    void ReadAll(Reading& reading, const CSystem_List* systems) const;
    void TakeIn(Reading& reading);
    void TakeFolder();
    void StopReading();
    void ReadDone(quint64 round);
    bool Save();
    bool WriteFile(std::vector<std::uint64_t>& keys);
    // Rows added to the file by hand since it was last read or written join
    // the list; false when the file cannot be read.
    bool TakeHandAddedRows(bool& added);
    void SystemsLoaded();
    void Match();
    // After a match: saves what bookmarks took from their systems (moved),
    // and says that the bookmarks changed.
    void Matched(bool moved);
    void Unmatch();
    void Report(const QString& message);
    void IndexSystem(int32_t position);
    void IndexSystems();
    static std::uint64_t Key(const Bookmark& bookmark);
    Stamp FileStamp() const;

    Catalogue& catalogue_;
    // The file as the player knows it, and where it is: the working folder
    // is taken when the file is asked for, so that a save at the end still
    // writes there.
    std::string name_;
    std::string path_;
    std::vector<Bookmark> bookmarks_;
    // The folded name and note of each bookmark, for the filter, made with
    // the reading or when the filter is first used.
    void FoldAll() const;
    mutable std::vector<std::string> folded_;
    mutable bool foldedBuilt_ = false;
    // Catalogue system index to bookmark position.
    PositionIndex bySystem_;
    // The rows the file held when it was last read or written (Key): a row
    // not among them was added by hand meanwhile.
    std::vector<std::uint64_t> known_;
    Stamp stamp_;
    bool readOnly_ = false;
    bool pending_ = false;
    QString problem_;
    QTimer noteTimer_;
    State state_ = State::Unasked;
    // False from aboutToReload until the systems are in again: no reading
    // matches against them meanwhile.
    bool systemsIn_ = true;
    // The reading on its thread, and what it found; a round overtaken by
    // another Load is let go.
    Reading beside_;
    quint64 readRound_ = 0;
    // Declared last: waited for before what it fills goes away.
    std::jthread reading_;
};

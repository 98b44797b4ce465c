/*
 * Keeps star systems as small records over a text store, sorts them by name, and reads and writes
 * them as a catalogue file, with one thread or two reading. In a shared load, CSystem_List::Load
 * reads from the start of the file while Help splits off a later part and reads it into a list of
 * its own. The two meet in SharedLoad's State, where the movable end marks the split and done
 * hands the second list over. A load that proves unreadable leaves the earlier records in place.
 */
#include "catalogue/CSystem.h"

#include "catalogue/CatalogueFile.h"
#include "catalogue/NameOrder.h"
#include "common/OpenRetrying.h"
#include "common/OutOfMemory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// The fields of a systems.dat record, in file order.
constexpr FieldLayout<FieldKind::Number32, FieldKind::Number16, FieldKind::Number16, FieldKind::Name,
                      FieldKind::Description>
    kSystemLayout;

} // namespace

CSystem::CSystem(int32_t id_, const char* name_, const char* description_, int16_t x_, int16_t y_)
{
    SetId(id_);
    SetName(name_);
    SetDescription(description_);
    SetX(x_);
    SetY(y_);
}

int32_t CSystem::SetId(int32_t value)
{
    if (!IsValidId(value))
        return 1;
    id = value;
    return 0;
}

int32_t CSystem::SetX(int16_t value)
{
    if (!IsValidCoordinate(value))
        return 1;
    x = value;
    return 0;
}

int32_t CSystem::SetY(int16_t value)
{
    if (!IsValidCoordinate(value))
        return 1;
    y = value;
    return 0;
}

int32_t CSystem::SetName(const char* value)
{
    name = CopyText(value);
    return 0;
}

int32_t CSystem::SetDescription(const char* value)
{
    description = CopyText(value);
    return 0;
}

void CSystem_List::Swap(CSystem_List& other) noexcept
{
    std::swap(blockCount, other.blockCount);
    std::swap(count, other.count);
    items.swap(other.items);
    texts.Swap(other.texts);
    std::swap(inNameOrder, other.inNameOrder);
}

void CSystem_List::Clear()
{
    items.clear();
    texts.Clear();
    count = 0;
    blockCount = 0;
    inNameOrder = false;
}

int32_t CSystem_List::Add(int32_t id, const char* name, const char* description, int16_t x, int16_t y)
{
    Record record{};
    recordtexts::Store(texts, record, name, TextLength(name), description, TextLength(description));
    AddChecked(record, id, x, y);
    return 0;
}

inline void CSystem_List::AddChecked(Record record, int32_t id, int16_t x, int16_t y)
{
    blockCount = GrownBlockCount(count, blockCount);
    record.id = CSystem::IsValidId(id) ? id : 0;
    record.x = CSystem::IsValidCoordinate(x) ? x : int16_t{0};
    record.y = CSystem::IsValidCoordinate(y) ? y : int16_t{0};
    items.push_back(record);
    ++count;
    inNameOrder = false;
}

int32_t CSystem_List::SortByName()
{
    if (inNameOrder)
        return 0;
    // Only the records are exchanged; their texts stay where they are, so pointers from GetName()
    // remain valid while positions change.
    SortLikeSelectionSort(items, [this](const Record& record) { return recordtexts::Name(texts, record); });
    inNameOrder = true;
    return 0;
}

void CSystem_List::AddRead(const FieldValue* field, uint32_t kept)
{
    // The name and the description were kept one after the other; a
    // description that repeats a recent one is then kept once.
    Record record{};
    record.texts = kept;
    record.nameLength = HeldLength<uint8_t>(field[3].length);
    record.descriptionLength = HeldLength<uint16_t>(field[4].length);
    recordtexts::ShareDescription(texts, record, field[3].length);
    AddChecked(record, field[0].number, static_cast<int16_t>(field[1].number),
               static_cast<int16_t>(field[2].number));
}

void CSystem_List::Append(CSystem_List& other)
{
    // The texts go first, because the records' references have to be shifted by the offset this
    // returns.
    const uint32_t offset = texts.Append(other.texts);
    for (int32_t index = 0; index < other.count; ++index) {
        // Steps the figure as single adds would: 20 records appended to 120 meet a count of 127 at
        // index 7, which takes it from 1 to 2.
        blockCount = GrownBlockCount(count + index, blockCount);
    }
    items.Append(other.items, [offset](Record& record) { record.texts += offset; });
    count += other.count;
    // An empty other changes nothing, so the order survives it. other.count is still needed here,
    // which is why Clear comes last.
    inNameOrder = inNameOrder && other.count == 0;
    other.Clear();
}

void CSystem_List::Load(const char* fileName)
{
    const int32_t countBefore = count;
    const int32_t blockCountBefore = blockCount;
    const bool read = ReadCatalogue(kSystemLayout, fileName, texts,
                                    [this](const FieldValue* field, uint32_t kept) { AddRead(field, kept); });
    // Drops what was added before the failure. inNameOrder may stay false although the old records
    // are back, which costs no more than another sort.
    if (!read) {
        items.truncate(static_cast<std::size_t>(countBefore));
        count = countBefore;
        blockCount = blockCountBefore;
    }
}

// Below this much left to read, a second thread would save little.
constexpr uint64_t kLeastToShare = 4 * 1024 * 1024;

// Used by the loading thread and the helping one. The lock guards done and partEnd; part belongs
// to the helper until done is true and to the load from then on.
struct SharedLoad::State
{
    std::string fileName;
    // The file, open while the load lasts; -1 when it is read as Load reads
    // any file (it cannot be opened, or is not a regular file).
    int fd = -1;
    uint64_t size = 0;
    MovableEnd end;
    std::mutex lock;
    std::condition_variable helped;
    bool done = false;
    ReadEnd partEnd = ReadEnd::Unreadable;
    CSystem_List part;
};

SharedLoad::SharedLoad(const char* fileName) : state_(std::make_unique<State>())
{
    if (fileName == nullptr)
        return;
    state_->fileName = fileName;
    const int fd = OpenRetrying(fileName, O_RDONLY | O_CLOEXEC);
    struct stat info = {};
    // Two readers need reads at offsets of their own, which a pipe cannot give. Anything but a
    // regular file is closed again, and Load then opens it by name.
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        state_->fd = fd;
        state_->size = static_cast<uint64_t>(info.st_size);
    } else if (fd >= 0) {
        ::close(fd);
    }
}

// Waits for nobody: a thread in Help must have returned before the object goes, as it reads
// through this descriptor and writes into the state.
SharedLoad::~SharedLoad()
{
    if (state_->fd >= 0)
        ::close(state_->fd);
}

void SharedLoad::Help()
{
    State& state = *state_;
    // hardware_concurrency() returns 0 when the number is not known; that too means no sharing.
    if (state.fd < 0 || std::thread::hardware_concurrency() < 2)
        return;
    ReadRest(state.end.Split(kSystemLayout, state.fd, state.size, kLeastToShare));
}

void SharedLoad::HelpFrom(uint64_t start)
{
    State& state = *state_;
    // Skips Help's tests of the processor count and of the size left, so that small files can be
    // split as well.
    if (state.fd >= 0)
        ReadRest(state.end.SplitAt(start, state.size));
}

void SharedLoad::ReadRest(int64_t start)
{
    State& state = *state_;
    // A negative start means that nothing was split off, so there is no part to read or to report
    // as done.
    if (start < 0)
        return;
    // Texts and records both go into part, since kept refers to the store the texts were read
    // into. Both threads can use one descriptor because parts are read with pread, which leaves
    // the file offset alone.
    const ReadEnd end = ReadCataloguePart(
        kSystemLayout, FilePart{state.fd, static_cast<uint64_t>(start)}, state.part.texts,
        [&state](const FieldValue* field, uint32_t kept) { state.part.AddRead(field, kept); });
    {
        const std::lock_guard<std::mutex> hold(state.lock);
        state.partEnd = end;
        state.done = true;
    }
    state.helped.notify_all();
}

void CSystem_List::Load(SharedLoad& shared)
{
    SharedLoad::State& state = *shared.state_;
    if (state.fd < 0) {
        Load(state.fileName.empty() ? nullptr : state.fileName.c_str());
        return;
    }
    const int32_t countBefore = count;
    const int32_t blockCountBefore = blockCount;
    const auto addHere = [this](const FieldValue* field, uint32_t kept) { AddRead(field, kept); };
    ReadEnd end = ReadCataloguePart(kSystemLayout, FilePart{state.fd, 0, FilePart::kToTheEnd, &state.end},
                                    texts, addHere);
    // Once a part was split off, the helper sets done even if its read fails, so the wait below
    // ends; without a split there is no wait.
    if (state.end.Close()) {
        // The rest was read beside: it follows if the reading here ended
        // where that part starts, after a whole record.
        std::unique_lock<std::mutex> hold(state.lock);
        state.helped.wait(hold, [&state] { return state.done; });
        // AtEnd means that the records read here stop just where part begins, so appending keeps
        // the file order. If part was unreadable it is not appended, and the first half is undone
        // below as well.
        if (end == ReadEnd::AtEnd) {
            end = state.partEnd;
            if (end != ReadEnd::Unreadable)
                Append(state.part);
        } else if (end == ReadEnd::InRecord) {
            // No record starts where the rest was read from: the file is
            // read again in one part.
            items.truncate(static_cast<std::size_t>(countBefore));
            // Without this reset the second reading would add the first half's records again.
            count = countBefore;
            blockCount = blockCountBefore;
            end = ReadCataloguePart(kSystemLayout, FilePart{state.fd}, texts, addHere);
        }
        state.part.Clear();
    }
    if (end == ReadEnd::Unreadable) {
        items.truncate(static_cast<std::size_t>(countBefore));
        count = countBefore;
        blockCount = blockCountBefore;
    }
}

bool CSystem_List::Save(const char* fileName, std::string* reason) const
{
    // Fills the five fields by their places in kSystemLayout, the same places AddRead takes them
    // from.
    const auto fill = [this](int32_t index, FieldValue* field) {
        const Record& record = items[Slot(index)];
        field[0].number = record.id;
        field[1].number = record.x;
        field[2].number = record.y;
        // A record added with an absent text writes it as an empty one.
        field[3].text = recordtexts::Name(texts, record);
        field[3].length = recordtexts::NameLength(texts, record);
        field[4].text = recordtexts::Description(texts, record);
        field[4].length = recordtexts::DescriptionLength(texts, record);
    };
    return WriteCatalogue(kSystemLayout, fileName, count, fill, reason);
}

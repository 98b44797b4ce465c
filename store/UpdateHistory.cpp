/*
 * Keeps the state around a catalogue update: the validators of both catalogues in one settings
 * file, and the replaced pair of data files. Each validator call loads the state file afresh, and
 * the two that change it save it whole, so no state stays in memory between calls. The undo goes
 * through a journal, which FinishInterruptedUndo uses after a kill.
 */
#include "store/UpdateHistory.h"

#include "common/DurableFile.h"
#include "settings/ConfFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

std::string Key(const char* catalogue, const char* what)
{
    // "systems" and "ETag" give "SystemsETag". The arithmetic holds for a lowercase ASCII first
    // letter only.
    std::string key = catalogue;
    if (!key.empty())
        key[0] = static_cast<char>(key[0] - 'a' + 'A');
    return key + what;
}

std::string Value(const ConfFile& state, const std::string& key)
{
    // A key that is absent and one with an empty value both read as "", which is how an emptied
    // validator counts as forgotten.
    const int32_t k = state.Find(key.c_str());
    const char* value = k != -1 ? state.GetValue(k) : nullptr;
    return value != nullptr ? value : "";
}

void Set(ConfFile& state, const std::string& key, const std::string& value)
{
    const int32_t k = state.Find(key.c_str());
    if (k != -1)
        state.SetValue(value.c_str(), k);
    else
        state.Add(key.c_str(), value.c_str());
}

bool Exists(const char* path)
{
    struct stat info = {};
    return ::stat(path, &info) == 0;
}

} // namespace

Validators SavedValidators(const char* catalogue)
{
    ConfFile state;
    state.Load(kUpdateStateFile);
    return Validators{Value(state, Key(catalogue, "ETag")), Value(state, Key(catalogue, "LastModified"))};
}

bool SaveValidators(const char* catalogue, const Validators& validators, std::string* reason)
{
    ConfFile state;
    state.Load(kUpdateStateFile);
    // Unchanged validators cost no write. Without the file, empty validators would match too, so
    // its existence is checked to have it written all the same.
    if (Value(state, Key(catalogue, "ETag")) == validators.etag &&
        Value(state, Key(catalogue, "LastModified")) == validators.lastModified && Exists(kUpdateStateFile))
        return true;
    // Only this catalogue's two keys change; the other's were loaded above and are saved back with
    // them.
    Set(state, Key(catalogue, "ETag"), validators.etag);
    Set(state, Key(catalogue, "LastModified"), validators.lastModified);
    return state.Save(kUpdateStateFile, reason);
}

bool ForgetValidators(std::string* reason)
{
    if (!Exists(kUpdateStateFile))
        return true;
    ConfFile state;
    state.Load(kUpdateStateFile);
    for (const char* catalogue : {"systems", "planets"}) {
        Set(state, Key(catalogue, "ETag"), "");
        Set(state, Key(catalogue, "LastModified"), "");
    }
    return state.Save(kUpdateStateFile, reason);
}

bool HasPreviousCatalogue()
{
    return Exists(kPreviousSystemsFile) && Exists(kPreviousPlanetsFile);
}

bool KeepPreviousCatalogue(std::string* reason)
{
    // The old pair goes first: a kill between the two keeps then leaves one
    // file, which is no pair, rather than two of different updates.
    for (const char* previous : {kPreviousSystemsFile, kPreviousPlanetsFile})
        static_cast<void>(std::remove(previous));
    // The planets file is kept only once the systems file has been, so a first failure leaves no
    // previous pair.
    return KeepAsPrevious(kSystemsFile, kPreviousSystemsFile, reason) &&
           KeepAsPrevious(kPlanetsFile, kPreviousPlanetsFile, reason);
}

bool SwapWithPreviousCatalogue(std::string* reason)
{
    // A catalogue file missing now is an empty catalogue, as a load reads it.
    for (const char* file : {kSystemsFile, kPlanetsFile})
        if (!Exists(file) && !SaveFileDurably(file, "", 0, WhenFolderRefuses::Fail, reason))
            return false;
    return SwapFilePairs({{kSystemsFile, kPreviousSystemsFile}, {kPlanetsFile, kPreviousPlanetsFile}},
                         kUndoJournalFile, reason);
}

void FinishInterruptedUndo()
{
    FinishFileSwaps(kUndoJournalFile);
}

void RemoveUpdateLeftovers(const timespec& takenAt)
{
    for (const char* file : {kPreviousSystemsFile, kPreviousPlanetsFile, kUpdateStateFile, kUndoJournalFile})
        RemoveLeftovers(file, takenAt);
}

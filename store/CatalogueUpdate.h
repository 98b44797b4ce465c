#pragma once

#include "common/DurableFile.h"
#include "store/CatalogueDiff.h"
#include "web/CatalogueDownload.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CPlanet_List;
class CSystem_List;
class ConfFile;

// What a web update leaves for the windows to show.
struct CatalogueUpdateResult
{
    // The reports for the player, in the order the update met them.
    std::vector<std::string> failures;
    // Cancelled during the planets: systems.dat was put back as it was (or a
    // failure says why not), so the systems in memory, the downloaded ones,
    // must be read from it again and shown.
    bool reloadSystems = false;
    // The server answered that both files hold its catalogue already.
    bool upToDate = false;
    // At least one catalogue file was replaced.
    bool replaced = false;
    // What the replacement changed, once compared (null until then, and when
    // nothing was replaced).
    std::shared_ptr<const UpdateSummary> summary;
};

// The refresh of both catalogues from the data server: the systems, then the
// planets, each saved to its file, and a Cancel that undoes the whole update.
// The catalogue a save replaces is kept as the previous one; the validators of
// each saved answer are remembered, and sent with the next request. It knows
// the files and the lists it fills, not who shows them: the steps may run on
// a thread of their own, one at a time, each list in the hands of one thread
// at a time.
class CatalogueUpdate final
{
public:
    // Keeps systems.dat, the previous catalogue and the validators as they
    // are, to undo the update, and reads config.conf again into config (may
    // be null) for the server's address and the answer limit, which replaces
    // the one in limits. listener (may be null) hears how each download goes,
    // on the thread that runs it.
    CatalogueUpdate(ConfFile* config, const DownloadOptions& limits, DownloadProgress* listener);
    CatalogueUpdate(const CatalogueUpdate&) = delete;
    CatalogueUpdate& operator=(const CatalogueUpdate&) = delete;
    ~CatalogueUpdate();

    // The steps, in this order, each once. The systems are fetched into an
    // empty list, without saving them.
    void DownloadSystems(CSystem_List& systems);
    // Whether the fetched systems would shrink the catalogue in use (of
    // localCount systems) so much that the player is to be asked first.
    bool AsksBeforeReplacing(int32_t localCount) const;
    int32_t FetchedSystems() const { return fetchedSystems_; }
    // The player kept the catalogue: the update ends as a Cancel does.
    void KeepLocalSystems();
    // Saves the fetched systems, when they are to replace the file; when the
    // answer was not used (failed, cancelled or kept), reads the list back
    // from the file. An unchanged answer leaves the list empty.
    void SaveSystems(CSystem_List& systems);
    bool SystemsReplaced() const { return systemsReplaced_; }
    bool SystemsReadBack() const { return systemsReadBack_; }
    // The planets are downloaded and saved, or read back from their file when
    // the answer was not used or the systems were cancelled or kept. An
    // unchanged answer leaves the list empty.
    void DownloadPlanets(CPlanet_List& planets);
    bool PlanetsReplaced() const { return planetsReplaced_; }
    bool PlanetsReadBack() const { return planetsReadBack_; }
    // Puts systems.dat back when the planets were cancelled, forgets the kept
    // files and says what the player is to hear.
    CatalogueUpdateResult Finish();

    // From any thread: the running download stops at its next look at the
    // network (a few hundredths of a second), and so does any later one.
    void Cancel() { cancelled_ = true; }

private:
    // Hears the download for the listener and answers with the Cancel.
    class Progress final : public DownloadProgress
    {
    public:
        Progress(const std::atomic<bool>& cancelled, DownloadProgress* listener)
            : cancelled_(cancelled), listener_(listener)
        {
        }
        bool Update(const char* catalogue, int64_t received, int64_t total) override;

    private:
        const std::atomic<bool>& cancelled_;
        DownloadProgress* listener_;
    };

    // Before the first file of the update is written: the catalogue in use
    // becomes the previous one. False, with a failure noted, when it cannot.
    bool KeepPrevious(DownloadResult& result);
    void Remember(const char* catalogue, const Validators& validators);

    std::atomic<bool> cancelled_{false};
    Progress progress_;
    // Cancel undoes the whole update, so the files saved before the planets
    // are cancelled have to be put back as they were.
    std::vector<std::unique_ptr<FileSnapshot>> before_;
    std::string address_;
    DownloadOptions options_;
    DownloadResult systems_;
    DownloadResult planets_;
    int32_t fetchedSystems_ = 0;
    bool keptLocal_ = false;
    bool previousKept_ = false;
    bool systemsReplaced_ = false;
    bool planetsReplaced_ = false;
    bool systemsReadBack_ = false;
    bool planetsReadBack_ = false;
    // Reports of steps after a download (the previous catalogue, the
    // validators), which do not undo the download.
    std::vector<std::string> notes_;
};

#pragma once

#include "common/DurableFile.h"
#include "web/CatalogueDownload.h"

#include <atomic>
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
};

// The refresh of both catalogues from the data server: the systems, then the
// planets, each saved to its file, and a Cancel that undoes the whole update.
// It knows the files and the lists it fills, not who shows them: the steps
// may run on a thread of their own, one at a time, each list in the hands of
// one thread at a time.
class CatalogueUpdate final
{
public:
    // Keeps systems.dat as it is, to undo the update, and reads config.conf
    // again into config (may be null) for the server's address and the answer
    // limit, which replaces the one in limits. listener (may be null) hears
    // how each download goes, on the thread that runs it.
    CatalogueUpdate(ConfFile* config, const DownloadOptions& limits, DownloadProgress* listener);
    CatalogueUpdate(const CatalogueUpdate&) = delete;
    CatalogueUpdate& operator=(const CatalogueUpdate&) = delete;
    ~CatalogueUpdate();

    // The steps, in this order, each once. The systems come into an empty
    // list; the planets are downloaded, or read from planets.dat again when
    // the systems were cancelled.
    void DownloadSystems(CSystem_List& systems);
    void DownloadPlanets(CPlanet_List& planets);
    // Puts systems.dat back when the planets were cancelled, forgets the kept
    // file and says what the player is to hear.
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

    std::atomic<bool> cancelled_{false};
    Progress progress_;
    // Cancel undoes the whole update, so the systems file saved before the
    // planets are cancelled has to be put back as it was.
    std::optional<FileSnapshot> systemsBefore_;
    std::string address_;
    DownloadOptions options_;
    DownloadResult systems_;
    DownloadResult planets_;
};

#pragma once

#include "common/DurableFile.h"
#include "web/CatalogueDownload.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CPlanet_List;
class CSystem_List;
class ConfFile;
class QWidget;
class TUpdateProgress;

// What a web update leaves for the window that started it to show.
struct CatalogueUpdateResult
{
    // The reports for the player, in the order the update met them.
    std::vector<std::string> failures;
    // Cancelled during the planets: systems.dat was put back as it was (or a
    // failure says why not), so the systems in memory, the downloaded ones,
    // must be read from it again and shown.
    bool reloadSystems = false;
};

// The refresh of both catalogues from the data server, which the Update
// button starts: the systems, then the planets, each saved to its file, with
// a progress window whose Cancel undoes the whole update. It knows the
// catalogues it fills, not the windows that show them.
class CatalogueUpdate final
{
public:
    // Keeps systems.dat as it is, to undo the update; reads config.conf again
    // into config (may be null) for the server's address and the answer
    // limit, which replaces the one in limits; makes the progress window,
    // which belongs to owner and shows at the first bytes.
    CatalogueUpdate(ConfFile* config, const DownloadOptions& limits, QWidget* owner);
    CatalogueUpdate(const CatalogueUpdate&) = delete;
    CatalogueUpdate& operator=(const CatalogueUpdate&) = delete;
    ~CatalogueUpdate();

    // Runs the update once, into empty catalogues: downloads the systems,
    // calls systemsIn (the window shows them and lets go of its planets),
    // then downloads the planets, or reads planets.dat again when the
    // systems were cancelled. Closes the progress window and forgets the
    // kept systems.dat before it returns.
    CatalogueUpdateResult Run(CSystem_List& systems, CPlanet_List& planets,
                              const std::function<void()>& systemsIn);

private:
    // Cancel undoes the whole update, so the systems file saved before the
    // planets are cancelled has to be put back as it was.
    std::optional<FileSnapshot> systemsBefore_;
    std::string address_;
    DownloadOptions options_;
    // Up while the catalogues download; its Cancel ends the update.
    std::unique_ptr<TUpdateProgress> progress_;
};

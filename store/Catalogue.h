#pragma once

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "search/SystemSearch.h"
#include "settings/ConfFile.h"
#include "store/BookmarkList.h"
#include "store/CatalogueUpdate.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

class CatalogueRead;

// The program's catalogue: the systems and planets every window shows, the
// Find index over them, config.conf, the reading that starts with the program
// and the web update. It lives outside the windows and outlasts them; the
// windows read it and hear what happens to it through its signals, which are
// all sent on the user-interface thread:
//   aboutToReload        the systems are about to be emptied and filled again
//   planetsAboutToReload the same for the planets
//   systemsLoaded        the systems are in, in name order
//   loaded               the planets are in too: the catalogue is whole
//   updateProgress       a download's bytes so far, and its total (-1: unknown)
//   updateFinished       the web update is over, with what the player is to hear
// The downloads of a web update run on a thread of their own; the lists
// change only on the user-interface thread, between the signals.
class Catalogue final : public QObject
{
    Q_OBJECT

public:
    Catalogue();
    // Cancels a running update and waits for its thread.
    ~Catalogue() override;
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    const CSystem_List& Systems() const { return systems_; }
    const CPlanet_List& Planets() const { return planets_; }
    // For the owner's own users (tests, benchmarks) that fill the lists by
    // hand; the windows only read them.
    CSystem_List& Systems() { return systems_; }
    CPlanet_List& Planets() { return planets_; }

    // config.conf as read at the start, again at each update, and as the
    // preferences window saves it.
    ConfFile& Config() { return config_; }
    // The player's bookmarks, which follow the systems through every load.
    BookmarkList& Bookmarks() { return bookmarks_; }
    const BookmarkList& Bookmarks() const { return bookmarks_; }

    // Limits of a web update; the answer limit is taken from config.conf at
    // each update, the time limits can be shortened (tests do).
    DownloadOptions& WebUpdateOptions() { return webUpdateOptions_; }

    // The Find index over the lists, emptied at every reload; IndexForSearch
    // builds it once the catalogue is whole (never while it loads).
    SystemSearch& Search() { return search_; }
    void IndexForSearch();
    bool IsWhole() const { return whole_; }

    // A reading of the local files started before the windows were made,
    // which the next Load takes instead of reading them again.
    void TakeStartedRead(std::unique_ptr<CatalogueRead> reading);
    // Reads both local files again. With a started reading, the systems are
    // taken and the planets left to TakeStartedPlanets, so that the window
    // need not wait for them; any later load or update takes them first.
    void Load();
    bool PlanetsPending() const { return startedPlanets_ != nullptr; }
    void TakeStartedPlanets();

    // Starts the web update and returns; updateFinished says when it is
    // over. Nothing happens while one runs.
    void StartUpdate();
    bool Updating() const { return update_ != nullptr; }
    // Stops the running update at once: Cancel undoes it.
    void CancelUpdate();

Q_SIGNALS:
    void aboutToReload();
    void planetsAboutToReload();
    void systemsLoaded();
    void loaded();
    void updateProgress(const QString& catalogue, qint64 received, qint64 total);
    void updateFinished(const CatalogueUpdateResult& result);

private:
    class ProgressRelay;

    // Empties the systems, and the Find index over them, for a new catalogue.
    void ForgetSystems();
    void ForgetPlanets();
    void SystemsIn();
    void PlanetsIn();
    // Runs step on the update's thread, then next here, from the event loop.
    void RunBeside(std::function<void()> step, void (Catalogue::*next)());
    void SystemsDownloaded();
    void PlanetsDownloaded();

    CSystem_List systems_;
    CPlanet_List planets_;
    SystemSearch search_;
    ConfFile config_;
    DownloadOptions webUpdateOptions_;
    bool whole_ = false;
    std::unique_ptr<CatalogueRead> startedRead_;
    // The started reading once its systems are in, until its planets are taken.
    std::unique_ptr<CatalogueRead> startedPlanets_;
    BookmarkList bookmarks_{*this};

    // While an update runs: its steps, and the lists its thread fills, which
    // are swapped in here once each download is over.
    std::unique_ptr<ProgressRelay> relay_;
    std::unique_ptr<CatalogueUpdate> update_;
    CSystem_List incomingSystems_;
    CPlanet_List incomingPlanets_;
    // Declared last: waited for before what it fills goes away.
    std::jthread worker_;
};

#pragma once

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "search/SystemSearch.h"
#include "settings/ConfFile.h"
#include "store/BookmarkList.h"
#include "store/CatalogueUpdate.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class CatalogueRead;
class FolderLock;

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

    // The Find index over the lists, emptied at every reload. Once the
    // catalogue is whole it is built on a thread of its own, and moved in
    // from the event loop: searchReady says when. A small catalogue is
    // indexed at once, where a thread would cost more than it saves.
    SystemSearch& Search() { return search_; }
    bool SearchReady() const { return search_.IsBuilt(); }
    // Starts building the index, if the catalogue is whole and it is neither
    // built nor being built.
    void IndexForSearch();
    // Catalogues of fewer systems and planets than this are indexed at once.
    void SetIndexBesideFrom(int64_t records) { indexBesideFrom_ = records; }
    bool IsWhole() const { return whole_; }

    // A reading of the local files started before the windows were made,
    // which the next Load takes instead of reading them again.
    void TakeStartedRead(std::unique_ptr<CatalogueRead> reading);
    // Reads both local files again. With a started reading, the systems are
    // taken and the planets left to LoadPlanetsBeside or TakeStartedPlanets,
    // so that the window need not wait for them; any later load or update
    // takes them first.
    void Load();
    bool PlanetsPending() const { return startedPlanets_ != nullptr; }
    // Reads the planets of a started reading on a thread of their own and
    // takes them in from the event loop, where loaded says they are in; the
    // windows go on answering meanwhile.
    void LoadPlanetsBeside();
    // Takes them in now, waiting for their reading if it is under way.
    void TakeStartedPlanets();

    // The working folder's lock, held from the start for as long as the
    // catalogue lives: no other program writes there meanwhile.
    void HoldFolder(std::unique_ptr<FolderLock> lock);
    // Removes what saves of the catalogue files and config.conf left behind
    // in runs that ended without cleaning up; only under the lock, and only
    // what is older than it.
    void RemoveLeftovers();

    // Starts the web update and returns; updateFinished says when it is
    // over. Nothing happens while one runs.
    void StartUpdate();
    bool Updating() const { return update_ != nullptr || summarising_; }
    // Stops the running update at once: Cancel undoes it.
    void CancelUpdate();
    // The player's answer to replaceQuestion: true replaces the catalogue.
    void AnswerReplaceQuestion(bool replace);

    // Compares the previous catalogue (the one the last update replaced,
    // while it is kept) with the one in use, beside the event loop; false
    // when there is none or an update runs. summaryReady gives the result.
    bool SummariseLastUpdate();
    // Swaps the catalogue in use with the previous one, both files or
    // neither, and loads it. False, with the reason, when it could not.
    bool UndoLastUpdate(std::string* reason = nullptr);

Q_SIGNALS:
    void aboutToReload();
    void planetsAboutToReload();
    void systemsLoaded();
    void loaded();
    void searchReady();
    void updateProgress(const QString& catalogue, qint64 received, qint64 total);
    void updateFinished(const CatalogueUpdateResult& result);
    // The server's systems catalogue is much smaller than the one in use:
    // AnswerReplaceQuestion says whether to go on. Without a listener the
    // catalogue in use is kept.
    void replaceQuestion(qint64 serverSystems, qint64 localSystems);
    void summaryReady(const std::shared_ptr<const UpdateSummary>& summary);

    // Sent on the threads that work beside the event loop, each received
    // here from the event loop: the threads hand over through Qt's own queue,
    // and the work they did is taken once they are joined.
    void progressBeside(const QString& catalogue, qint64 received, qint64 total, QPrivateSignal);
    void stepDoneBeside(QPrivateSignal);
    void planetsReadBeside(quint64 round, QPrivateSignal);
    void indexBuiltBeside(quint64 round, QPrivateSignal);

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
    void SystemsAnswered();
    void SystemsSaved();
    void PlanetsDownloaded();
    void Summarised();
    void LastUpdateSummarised();
    void StepDone();
    void StartedPlanetsRead(quint64 round);
    void SearchBuilt(quint64 round);
    // Waits for an index being built, and drops it: the lists are to change.
    void StopIndexing();

    CSystem_List systems_;
    CPlanet_List planets_;
    SystemSearch search_;
    ConfFile config_;
    DownloadOptions webUpdateOptions_;
    bool whole_ = false;
    std::unique_ptr<FolderLock> folderLock_;
    std::unique_ptr<CatalogueRead> startedRead_;
    // The started reading once its systems are in, until its planets are taken.
    std::unique_ptr<CatalogueRead> startedPlanets_;
    BookmarkList bookmarks_{*this};

    // While an update runs: its steps, and the lists its thread fills, which
    // are swapped in here once each download is over.
    std::unique_ptr<ProgressRelay> relay_;
    std::unique_ptr<CatalogueUpdate> update_;
    // What runs once the update's step on its thread is over.
    void (Catalogue::*afterStep_)() = nullptr;
    CSystem_List incomingSystems_;
    CPlanet_List incomingPlanets_;
    // The catalogue the update may replace, kept to compare with the new one.
    CSystem_List previousSystems_;
    CPlanet_List previousPlanets_;
    bool askingToReplace_ = false;
    bool summarising_ = false;
    CatalogueUpdateResult result_;
    std::shared_ptr<const UpdateSummary> summary_;
    // The planets a started reading hands over on its own thread, and the
    // index built on another; each post back names its round, so that one
    // overtaken by a reload is let go.
    CPlanet_List loadingPlanets_;
    uint64_t planetsRound_ = 0;
    SystemSearch builtSearch_;
    uint64_t indexRound_ = 0;
    int64_t indexBesideFrom_ = 100000;

    // Declared last: waited for before what they fill goes away.
    std::jthread worker_;
    std::jthread planetsReading_;
    std::jthread indexing_;
};

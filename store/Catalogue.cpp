#include "store/Catalogue.h"

#include "common/DurableFile.h"
#include "common/FolderLock.h"
#include "common/RunInTwo.h"
#include "store/CatalogueRead.h"
#include "store/UpdateHistory.h"

#include <QMetaMethod>

#include <utility>

// Hands a download's progress from the update's thread to the user-interface
// thread, where updateProgress is sent. The Cancel is the update's own.
class Catalogue::ProgressRelay final : public DownloadProgress
{
public:
    explicit ProgressRelay(Catalogue& owner) : owner_(owner) {}

    bool Update(const char* catalogue, int64_t received, int64_t total) override
    {
        Q_EMIT owner_.progressBeside(QString::fromLatin1(catalogue), received, total, QPrivateSignal());
        return true;
    }

private:
    Catalogue& owner_;
};

Catalogue::Catalogue()
{
    connect(this, &Catalogue::progressBeside, this, &Catalogue::updateProgress, Qt::QueuedConnection);
    connect(this, &Catalogue::stepDoneBeside, this, &Catalogue::StepDone, Qt::QueuedConnection);
    connect(this, &Catalogue::planetsReadBeside, this, &Catalogue::StartedPlanetsRead, Qt::QueuedConnection);
    connect(this, &Catalogue::indexBuiltBeside, this, &Catalogue::SearchBuilt, Qt::QueuedConnection);
}

Catalogue::~Catalogue()
{
    if (update_)
        update_->Cancel();
    if (worker_.joinable())
        worker_.join();
}

void Catalogue::IndexForSearch()
{
    if (!whole_ || search_.IsBuilt() || indexing_.joinable())
        return;
    if (systems_.GetCount() + static_cast<int64_t>(planets_.GetCount()) < indexBesideFrom_) {
        search_.Build(systems_, planets_);
        Q_EMIT searchReady();
        return;
    }
    // The lists only change after StopIndexing, so the thread may read them
    // while the windows do.
    const uint64_t round = ++indexRound_;
    indexing_ = StartThread([this, round] {
        builtSearch_.Build(systems_, planets_);
        Q_EMIT indexBuiltBeside(round, QPrivateSignal());
    });
    if (!indexing_.joinable()) {
        search_.Build(systems_, planets_);
        Q_EMIT searchReady();
    }
}

void Catalogue::SearchBuilt(quint64 round)
{
    if (round != indexRound_ || !indexing_.joinable())
        return;
    indexing_.join();
    search_ = std::move(builtSearch_);
    builtSearch_.Clear();
    Q_EMIT searchReady();
}

void Catalogue::StopIndexing()
{
    if (!indexing_.joinable())
        return;
    indexing_.join();
    builtSearch_.Clear();
    ++indexRound_;
}

void Catalogue::HoldFolder(std::unique_ptr<FolderLock> lock)
{
    folderLock_ = std::move(lock);
}

void Catalogue::RemoveLeftovers()
{
    if (folderLock_ == nullptr || !folderLock_->Held())
        return;
    for (const char* file : {"systems.dat", "planets.dat", "config.conf", "bookmarks.csv", "route.csv"})
        ::RemoveLeftovers(file, folderLock_->TakenAt());
    RemoveUpdateLeftovers(folderLock_->TakenAt());
}

void Catalogue::TakeStartedRead(std::unique_ptr<CatalogueRead> reading)
{
    startedRead_ = std::move(reading);
}

void Catalogue::ForgetSystems()
{
    StopIndexing();
    whole_ = false;
    Q_EMIT aboutToReload();
    search_.Clear();
    systems_.Clear();
}

void Catalogue::ForgetPlanets()
{
    StopIndexing();
    Q_EMIT planetsAboutToReload();
    planets_.Clear();
}

void Catalogue::SystemsIn()
{
    // A list read at the start is sorted already, and remembers it.
    systems_.SortByName();
    Q_EMIT systemsLoaded();
}

void Catalogue::PlanetsIn()
{
    whole_ = true;
    Q_EMIT loaded();
    IndexForSearch();
}

void Catalogue::Load()
{
    if (Updating())
        return;
    TakeStartedPlanets();
    ForgetSystems();
    ForgetPlanets();
    if (startedRead_) {
        // The systems, which the window shows, come first; the planets, often
        // the bigger file, wait for TakeStartedPlanets.
        startedRead_->TakeSystems(systems_);
        startedPlanets_ = std::move(startedRead_);
    } else {
        // Both files are read side by side.
        CatalogueRead reading;
        reading.TakeInto(systems_, planets_);
    }
    SystemsIn();
    if (!startedPlanets_)
        PlanetsIn();
}

void Catalogue::LoadPlanetsBeside()
{
    if (!startedPlanets_ || planetsReading_.joinable())
        return;
    CatalogueRead* reading = startedPlanets_.get();
    const uint64_t round = ++planetsRound_;
    planetsReading_ = StartThread([this, reading, round] {
        reading->TakePlanets(loadingPlanets_);
        Q_EMIT planetsReadBeside(round, QPrivateSignal());
    });
    if (!planetsReading_.joinable())
        TakeStartedPlanets();
}

void Catalogue::StartedPlanetsRead(quint64 round)
{
    if (round == planetsRound_)
        TakeStartedPlanets();
}

void Catalogue::TakeStartedPlanets()
{
    if (!startedPlanets_)
        return;
    if (planetsReading_.joinable()) {
        planetsReading_.join();
        planets_.Swap(loadingPlanets_);
        loadingPlanets_.Clear();
    } else {
        startedPlanets_->TakePlanets(planets_);
    }
    startedPlanets_.reset();
    ++planetsRound_;
    PlanetsIn();
}

void Catalogue::StartUpdate()
{
    if (Updating())
        return;
    TakeStartedPlanets();
    relay_ = std::make_unique<ProgressRelay>(*this);
    update_ = std::make_unique<CatalogueUpdate>(&config_, webUpdateOptions_, relay_.get());
    result_ = CatalogueUpdateResult{};
    // The systems in use are kept aside, to compare with the new ones, or to
    // come back when they are not replaced.
    StopIndexing();
    whole_ = false;
    Q_EMIT aboutToReload();
    search_.Clear();
    previousSystems_.Clear();
    previousSystems_.Swap(systems_);
    RunBeside([this] { update_->DownloadSystems(incomingSystems_); }, &Catalogue::SystemsDownloaded);
}

void Catalogue::CancelUpdate()
{
    if (update_)
        update_->Cancel();
}

void Catalogue::RunBeside(std::function<void()> step, void (Catalogue::*next)())
{
    // The step's last word is sent after every progress it sent, so the
    // windows hear them in order.
    afterStep_ = next;
    auto run = [this, step = std::move(step)] {
        step();
        Q_EMIT stepDoneBeside(QPrivateSignal());
    };
    worker_ = StartThread(run);
    // No thread to be had: the step runs here, and the rest still comes from
    // the event loop.
    if (!worker_.joinable())
        run();
}

void Catalogue::StepDone()
{
    if (worker_.joinable())
        worker_.join();
    if (afterStep_ != nullptr)
        (this->*std::exchange(afterStep_, nullptr))();
}

void Catalogue::SystemsDownloaded()
{
    // Nothing is written before the player has agreed to lose most systems.
    if (update_->AsksBeforeReplacing(previousSystems_.GetCount())) {
        if (isSignalConnected(QMetaMethod::fromSignal(&Catalogue::replaceQuestion))) {
            askingToReplace_ = true;
            Q_EMIT replaceQuestion(update_->FetchedSystems(), previousSystems_.GetCount());
            return;
        }
        update_->KeepLocalSystems();
    }
    SystemsAnswered();
}

void Catalogue::AnswerReplaceQuestion(bool replace)
{
    if (!askingToReplace_)
        return;
    askingToReplace_ = false;
    if (!replace)
        update_->KeepLocalSystems();
    SystemsAnswered();
}

void Catalogue::SystemsAnswered()
{
    RunBeside([this] { update_->SaveSystems(incomingSystems_); }, &Catalogue::SystemsSaved);
}

void Catalogue::SystemsSaved()
{
    // An unchanged answer gives the systems in use back.
    if (update_->SystemsReplaced() || update_->SystemsReadBack())
        systems_.Swap(incomingSystems_);
    else
        systems_.Swap(previousSystems_);
    incomingSystems_.Clear();
    SystemsIn();
    Q_EMIT planetsAboutToReload();
    previousPlanets_.Clear();
    previousPlanets_.Swap(planets_);
    RunBeside([this] { update_->DownloadPlanets(incomingPlanets_); }, &Catalogue::PlanetsDownloaded);
}

void Catalogue::PlanetsDownloaded()
{
    const bool systemsReplaced = update_->SystemsReplaced();
    if (update_->PlanetsReplaced() || update_->PlanetsReadBack())
        planets_.Swap(incomingPlanets_);
    else
        planets_.Swap(previousPlanets_);
    incomingPlanets_.Clear();
    result_ = update_->Finish();
    if (result_.reloadSystems) {
        // Cancelled during the planets: the systems are read again from
        // their file, put back as it was.
        whole_ = false;
        Q_EMIT aboutToReload();
        search_.Clear();
        systems_.Clear();
        systems_.Load(kSystemsFile);
        SystemsIn();
    }
    if (!result_.replaced) {
        Summarised();
        return;
    }
    // Lists not replaced are compared with themselves.
    const CSystem_List& oldSystems = systemsReplaced && !result_.reloadSystems ? previousSystems_ : systems_;
    const CPlanet_List& oldPlanets = update_->PlanetsReplaced() ? previousPlanets_ : planets_;
    RunBeside(
        [this, &oldSystems, &oldPlanets] {
            summary_ = std::make_shared<const UpdateSummary>(
                CompareCatalogues(oldSystems, systems_, oldPlanets, planets_));
        },
        &Catalogue::Summarised);
}

void Catalogue::Summarised()
{
    result_.summary = std::move(summary_);
    previousSystems_.Clear();
    previousPlanets_.Clear();
    update_.reset();
    relay_.reset();
    PlanetsIn();
    const CatalogueUpdateResult result = std::move(result_);
    result_ = CatalogueUpdateResult{};
    Q_EMIT updateFinished(result);
}

bool Catalogue::SummariseLastUpdate()
{
    if (Updating() || !HasPreviousCatalogue())
        return false;
    TakeStartedPlanets();
    summarising_ = true;
    RunBeside(
        [this] {
            previousSystems_.Load(kPreviousSystemsFile);
            previousPlanets_.Load(kPreviousPlanetsFile);
            summary_ = std::make_shared<const UpdateSummary>(
                CompareCatalogues(previousSystems_, systems_, previousPlanets_, planets_));
            previousSystems_.Clear();
            previousPlanets_.Clear();
        },
        &Catalogue::LastUpdateSummarised);
    return true;
}

void Catalogue::LastUpdateSummarised()
{
    summarising_ = false;
    const std::shared_ptr<const UpdateSummary> summary = std::move(summary_);
    Q_EMIT summaryReady(summary);
}

bool Catalogue::UndoLastUpdate(std::string* reason)
{
    if (Updating())
        return false;
    if (!HasPreviousCatalogue()) {
        if (reason != nullptr)
            *reason = "there is no catalogue from before the last update";
        return false;
    }
    if (!SwapWithPreviousCatalogue(reason))
        return false;
    // The validators belong to the answers the files held: an update after
    // the undo asks for the whole catalogue again.
    static_cast<void>(ForgetValidators());
    Load();
    return true;
}

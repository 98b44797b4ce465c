#include "store/Catalogue.h"

#include "common/DurableFile.h"
#include "common/FolderLock.h"
#include "common/RunInTwo.h"
#include "store/CatalogueRead.h"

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
    for (const char* file : {"systems.dat", "planets.dat", "config.conf"})
        ::RemoveLeftovers(file, folderLock_->TakenAt());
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
    ForgetSystems();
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
    systems_.Swap(incomingSystems_);
    incomingSystems_.Clear();
    SystemsIn();
    ForgetPlanets();
    RunBeside([this] { update_->DownloadPlanets(incomingPlanets_); }, &Catalogue::PlanetsDownloaded);
}

void Catalogue::PlanetsDownloaded()
{
    planets_.Swap(incomingPlanets_);
    incomingPlanets_.Clear();
    const CatalogueUpdateResult result = update_->Finish();
    update_.reset();
    relay_.reset();
    if (result.reloadSystems) {
        ForgetSystems();
        systems_.Load("systems.dat");
        SystemsIn();
    }
    PlanetsIn();
    Q_EMIT updateFinished(result);
}

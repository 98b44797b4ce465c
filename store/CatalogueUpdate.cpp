#include "store/CatalogueUpdate.h"

#include "catalogue/CPlanet.h"
#include "catalogue/CSystem.h"
#include "settings/ConfFile.h"
#include "store/UpdateHistory.h"

namespace {

// A catalogue in use this large that would lose more than half its systems
// is not replaced without asking.
constexpr int32_t kAskFromSystems = 100;

} // namespace

CatalogueUpdate::CatalogueUpdate(ConfFile* config, const DownloadOptions& limits, DownloadProgress* listener)
    : progress_(cancelled_, listener), options_(limits)
{
    for (const char* file : {kSystemsFile, kPreviousSystemsFile, kPreviousPlanetsFile, kUpdateStateFile})
        before_.push_back(std::make_unique<FileSnapshot>(file));
    // The player may have edited config.conf since the start (the server's
    // address, the answer limit): the update uses the file as it is now.
    if (config != nullptr) {
        config->Clear();
        config->Load("config.conf");
    }
    const int32_t k = config != nullptr ? config->Find(DataServerAddressKey) : -1;
    address_ = DataServerAddress(k != -1 ? config->GetValue(k) : nullptr);
    const int32_t m = config != nullptr ? config->Find(MaxAnswerMegabytesKey) : -1;
    options_.maxAnswerBytes = MaxAnswerBytes(m != -1 ? config->GetValue(m) : nullptr);
    options_.progress = &progress_;
}

CatalogueUpdate::~CatalogueUpdate() = default;

bool CatalogueUpdate::Progress::Update(const char* catalogue, int64_t received, int64_t total)
{
    if (cancelled_)
        return false;
    if (listener_ != nullptr && !listener_->Update(catalogue, received, total))
        return false;
    return !cancelled_;
}

void CatalogueUpdate::DownloadSystems(CSystem_List& systems)
{
    DownloadOptions options = options_;
    options.known = SavedValidators("systems");
    systems_ = FetchSystems(systems, address_, options);
    fetchedSystems_ = systems.GetCount();
}

bool CatalogueUpdate::AsksBeforeReplacing(int32_t localCount) const
{
    return systems_.end == DownloadEnd::Saved && localCount >= kAskFromSystems &&
           static_cast<int64_t>(fetchedSystems_) * 2 < localCount;
}

void CatalogueUpdate::KeepLocalSystems()
{
    keptLocal_ = true;
    systems_.end = DownloadEnd::Cancelled;
}

bool CatalogueUpdate::KeepPrevious(DownloadResult& result)
{
    if (previousKept_)
        return true;
    std::string reason;
    if (!KeepPreviousCatalogue(&reason)) {
        result.end = DownloadEnd::Failed;
        result.report = "The catalogue in use could not be kept for an undo, so it was not replaced";
        if (!reason.empty())
            result.report += ": " + reason;
        return false;
    }
    previousKept_ = true;
    return true;
}

void CatalogueUpdate::Remember(const char* catalogue, const Validators& validators)
{
    std::string reason;
    // Not remembered, the next update only downloads the answer again.
    if (!SaveValidators(catalogue, validators, &reason))
        notes_.push_back(std::string("What the server said about the ") + catalogue +
                         " catalogue could not be saved to " + kUpdateStateFile +
                         (reason.empty() ? std::string() : ": " + reason));
}

void CatalogueUpdate::SaveSystems(CSystem_List& systems)
{
    if (systems_.end == DownloadEnd::NotModified)
        return;
    if (systems_.end == DownloadEnd::Saved && KeepPrevious(systems_)) {
        const Validators validators = systems_.validators;
        systems_ = SaveDownloaded(systems, kSystemsFile);
        systemsReplaced_ = systems_.end == DownloadEnd::Saved;
        if (systemsReplaced_) {
            Remember("systems", validators);
            return;
        }
    }
    // The answer is not used: the file is as it was, and so is the list.
    systems.Clear();
    systems.Load(kSystemsFile);
    systemsReadBack_ = true;
}

void CatalogueUpdate::DownloadPlanets(CPlanet_List& planets)
{
    // A cancelled update does not go on to the planets: they stay as they are.
    if (systems_.end != DownloadEnd::Cancelled) {
        DownloadOptions options = options_;
        options.known = SavedValidators("planets");
        planets_ = FetchPlanets(planets, address_, options);
        if (planets_.end == DownloadEnd::NotModified)
            return;
        if (planets_.end == DownloadEnd::Saved && KeepPrevious(planets_)) {
            const Validators validators = planets_.validators;
            planets_ = SaveDownloaded(planets, kPlanetsFile);
            planetsReplaced_ = planets_.end == DownloadEnd::Saved;
            if (planetsReplaced_) {
                Remember("planets", validators);
                return;
            }
        }
    }
    planets.Clear();
    planets.Load(kPlanetsFile);
    planetsReadBack_ = true;
}

CatalogueUpdateResult CatalogueUpdate::Finish()
{
    CatalogueUpdateResult result;
    if (systems_.end == DownloadEnd::Failed)
        result.failures.push_back(systems_.report);
    if (planets_.end == DownloadEnd::Failed)
        result.failures.push_back(planets_.report);
    result.failures.insert(result.failures.end(), notes_.begin(), notes_.end());
    if (planets_.end == DownloadEnd::Cancelled) {
        // Cancel ends the update as if it had not run, whatever the systems
        // did; only a file that changed and could not be put back is worth a
        // word.
        result.failures.clear();
        bool restored = true;
        for (const auto& file : before_)
            restored = file->Restore() && restored;
        if (!restored)
            result.failures.push_back("The systems catalogue could not be put back as it was: systems.dat "
                                      "holds the downloaded one");
        result.reloadSystems = systemsReplaced_;
        systemsReplaced_ = false;
        planetsReplaced_ = false;
    }
    result.upToDate = systems_.end == DownloadEnd::NotModified && planets_.end == DownloadEnd::NotModified;
    result.replaced = systemsReplaced_ || planetsReplaced_;
    // Nothing replaced: nothing of the update stays, not even the previous
    // catalogue kept before a save that then failed.
    if (!result.replaced && planets_.end != DownloadEnd::Cancelled)
        for (const auto& file : before_)
            static_cast<void>(file->Restore());
    // The old files' bytes are not kept on disk while a report waits.
    before_.clear();
    return result;
}
